procedure P(;
begin
  x := ;
  if then else
  case of end
end
