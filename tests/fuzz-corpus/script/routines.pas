function Fact(n: Integer): Integer;
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;
procedure Swap(var a, b: Variant);
var t: Variant;
begin t := a; a := b; b := t end;
function Sum(const v: array of Integer): Integer;
var i: Integer;
begin Result := 0; for i := Low(v) to High(v) do Result := Result + v[i] end;
var x, y: Variant;
begin
  x := Fact(5); y := 'text';
  Swap(x, y);
  x := Sum([1, 2, 3]) + Length(Copy('abcdef', 2, 3)) + Pos('c', 'abc');
end.
