program Loops;
var i, n: integer; s: string;
begin
  n := 0;
  for i := 1 to 10 do if i mod 2 = 0 then continue else n := n + i;
  for var k := 3 downto 1 do n := n * k;
  s := '';
  for c in 'abc' index j do s := s + c;
  while n > 0 do begin n := n - 7; if n < 3 then break end;
  repeat n := n + 1 until n > 5;
  case n of 1, 2: s := 'a'; 6: s := 'b' else s := 'c'; end;
end.
