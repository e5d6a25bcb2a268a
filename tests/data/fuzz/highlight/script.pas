program Demo;
{ block comment < & }
(* other comment *)
// line comment
var
  i: Integer;
  s: string;
begin
  s := 'quoted ''string''' + #13#10 + #$41;
  for i := 0 to $FF do
    if (i mod 2 = 0) and not False then
      WriteLn(s, i, 1.5e3, %101);
  s := 'unterminated
end.
