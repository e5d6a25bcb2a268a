o := TFzDerived.Create;
c := o.Child(0);
n := o.Child(1);
u := o.Upper('abc') + c.Upper(5);
s := Upper() + Upper('q');
h := Half(7) + Half('3');
k := Cmp('a', 'b') + Cmp(null, 'z');
o.Self.Click;
o.Free;
