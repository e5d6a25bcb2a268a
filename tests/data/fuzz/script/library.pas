function Work(a, b: integer): integer; begin result := a + b end;
procedure Done(a, b, r: integer); begin console.log(r) end;
a := MakeArray(1, 'x', [2 .. 4]); n := Length(a) + High(a) + High(integer) + High('abc');
s := 'abcdef'; Delete(s, 2, 3); Insert('zz', s, 2); SetLength(s, 9); i := 1; Inc(i); Inc(i, 3); Dec(i);
x := Decode(i, 1, 'one', 4, 'four', 'other') + IfThen(StrIn('b', 'a', 'b'), 'y', 'n') + Iif(InRange(i, 1, 9), 'r', '');
m := Max(2, 7.5) + Min('b', 'a'); f := Format('%d-%s-%.2f', [1, 'a', 2.5]); e := Eval('1 + 2');
o := TObject.Create; if Assigned(o) then FreeAndNil(o);
try raise ECustomException.Create('boom') except t := ExceptionMessage() end;
console.time('t'); console.timeend('t'); console.assert(i = 4, 'bad'); console.warn(MonthNameEn(3) + DayNameEn(2));
h := THtmlNode.Create; h.Tag := 'div'; h.InnerHTML := '<p>a</p><p>b</p>'; c := '';
for p in h index k do c := c + p.Tag;
l := THtNodeList.Create; for p in l do c := c + '!';
q := JQuery('p', h); xml := ObjecttoXML(h); b := StringtoBytes('ab'); ClearInterval(nil);
Async(@Work, @Done, MakeArray(1, 2)); SetTimeout(@Done, 10)
