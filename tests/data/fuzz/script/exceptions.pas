const Limit = 3; Name = 'x'; Big = 3000000000;
var e: integer;
begin
  try
    try x := nosuch() finally y := 1 end
  except on E: Exception do begin z := 1; raise end end;
  try raise; except end;
  f := function(a: integer): integer; begin result := a * 2 end;
  g := f(4);
  parallel for i := 5 to 1 do h := i;
end
