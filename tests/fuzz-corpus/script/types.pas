type
  TColor2 = (cRed, cGreen, cBlue);
  TColors2 = set of TColor2;
  TDigit = 0..9;
  TPoint2 = record X, Y: Integer; end;
  TBox = record TopLeft, BottomRight: TPoint2; Name: string end;
var c: TColor2; cs: TColors2; d: TDigit; p: TPoint2; b: TBox;
    a: array[1..3] of Integer; m: array[TColor2, 0..1] of string; dyn: array of Integer;
begin
  cs := [cRed, cBlue]; c := High(TColor2); d := 3;
  if c in cs then p.X := Ord(c);
  b.BottomRight := p; b.BottomRight.Y := d;
  a[1] := 1; a[2] := a[1] * 2; m[cGreen, 1] := 'x';
  SetLength(dyn, 4); dyn[3] := Length(dyn);
end.
