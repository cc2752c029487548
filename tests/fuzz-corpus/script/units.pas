uses 'Other', 'Other';
const Limit = 10; Name = 'n';
var V2: Integer;
procedure Local; forward;
procedure Local;
begin V2 := Limit end;
begin
  Local;
  with TObject do ;
end.
