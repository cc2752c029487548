var i, n: Integer; s: string; f: Double;
begin
  n := 0;
  for i := 1 to 10 do
    if i mod 2 = 0 then n := n + i else n := n - 1;
  s := 'it''s ' + IntToStr(n) + #13#10;
  f := 1.5e3 / 3;
  while n > 0 do begin n := n div 2; if n = 3 then break; end;
  repeat n := n + 1 until n >= 5;
  case n of 1..4: s := s + 'low'; 5: s := s + 'five' else s := s + '?' end;
end.
