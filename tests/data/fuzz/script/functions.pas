unit Funcs;
interface
function Fact(n: integer): integer;
implementation
// Factorial.
function Fact(n: integer): integer;
var keep: integer = 1;
begin
  if n <= 1 then exit(1);
  result := n * Fact(n - 1)
end;
procedure Swap(var a, b: integer; c: string = 'x');
var t: integer;
begin t := a; a := b; b := t end;
function Ext(a: word; s: pchar): integer; external 'libc.so.6' name 'abs';
initialization
  x := Fact(5);
end.
