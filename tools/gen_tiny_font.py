#!/usr/bin/env python3
# Writes a tiny TrueType font (four glyphs: .notdef, "H", "i" and the space;
# OS/2 and post tables, no name table) as web-font fuzz seeds: one plain,
# one asking for bold, italic, underline and strike-out.
#   python3 tools/gen_tiny_font.py tests/data/fuzz/webfont
import struct

def be(fmt,*a): return struct.pack('>'+fmt,*a)
upem=1000
# glyphs: 0 notdef(empty), 1 H box, 2 i box, 3 space(empty)
def box(x0,y0,x1,y1):
    # one contour, 4 on-curve points, absolute coords as deltas
    pts=[(x0,y0),(x0,y1),(x1,y1),(x1,y0)]
    g=be('hhhhh',1,x0,y0,x1,y1)+be('H',3)+be('H',0)
    g+=bytes([1]*4)  # flags on-curve, 16-bit coords
    px=0; xs=b''
    for x,y in pts: xs+=be('h',x-px); px=x
    py=0; ys=b''
    for x,y in pts: ys+=be('h',y-py); py=y
    g+=xs+ys
    if len(g)%2: g+=b'\0'
    return g
glyfs=[b'',box(100,0,600,700),box(100,0,250,500),b'']
glyf=b''.join(glyfs)
loca=b''; off=0
for g in glyfs: loca+=be('H',off//2); off+=len(g)
loca+=be('H',off//2)
adv=[500,700,350,250]
hmtx=b''.join(be('Hh',a,0) for a in adv)
head=be('IIIIHHqqhhhhHHhhh',0x10000,0x10000,0,0x5F0F3CF5,0,upem,0,0,0,0,600,700,0,8,2,0,0)
hhea=be('IhhhHhhhhhhhhhhhH',0x10000,800,-200,0,700,0,0,600,1,0,0,0,0,0,0,0,4)
maxp=be('IHHHHHHHHHHHHHH',0x10000,4,4,1,0,0,2,0,0,0,0,0,0,0,0)
# cmap format 4: segments for ' ' (0x20->3), 'H'(0x48->1), 'i'(0x69->2), 0xFFFF
segs=[(0x20,0x20,3),(0x48,0x48,1),(0x69,0x69,2),(0xFFFF,0xFFFF,0)]
n=len(segs)
ends=b''.join(be('H',e) for s,e,g in segs)
starts=b''.join(be('H',s) for s,e,g in segs)
deltas=b''.join(be('h',((g-s)+0x10000)%0x10000 if g-s<0 else g-s) if False else be('H',(g-s)&0xFFFF) for s,e,g in segs)
ranges=b''.join(be('H',0) for _ in segs)
sub=be('HHHHHHH',4,0,0,n*2,8,2,0)+ends+be('H',0)+starts+deltas+ranges
sub=sub[:2]+be('H',len(sub))+sub[4:]
cmap=be('HHHHI',0,1,3,1,12)+sub
os2=be('HhHHHhhhhhhhhhhh',4,500,400,5,0,100,100,0,0,100,100,0,200,50,300,0)+bytes(10)+be('IIII',0,0,0,0)+b'NONE'+be('HHHhhhHHIIhhHHH',0x40,0x20,0x69,800,-200,0,900,250,1,0,500,700,0,0x20,0)
post=be('IIhhIIIII',0x30000,0,-100,50,0,0,0,0,0)
tables={b'OS/2':os2,b'cmap':cmap,b'glyf':glyf,b'head':head,b'hhea':hhea,b'hmtx':hmtx,b'loca':loca,b'maxp':maxp,b'post':post}
tags=sorted(tables)
nt=len(tags)
out=be('IHHHH',0x10000,nt,64,2,nt*16-64)
off=12+16*nt
data=b''
for t in tags:
    d=tables[t]
    out+=t+be('III',0,off+len(data),len(d))
    data+=d+b'\0'*((4-len(d)%4)%4)
import os, sys
folder = sys.argv[1] if len(sys.argv) > 1 else '.'
font = out + data
with open(os.path.join(folder, 'tiny-font'), 'wb') as f:
    f.write(b'\x00' + font)
with open(os.path.join(folder, 'tiny-font-styled'), 'wb') as f:
    f.write(b'\x3f' + font)
