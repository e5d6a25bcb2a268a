o := -TFzItem.Create; o.OnClick := nil; o.Count += 2; p := 77; p.Caption := 1
