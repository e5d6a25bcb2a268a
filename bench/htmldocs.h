// Generated HTML documents of the parse benchmarks: deep nesting, wide
// tables, attribute-heavy, entity-dense and misnested markup, each repeated
// to a given size in bytes.
#pragma once

#include <string>

namespace htbench {

inline std::string Repeat(const std::string& Head, const std::string& Unit, const std::string& Tail,
                          size_t Size) {
  std::string s = Head;
  while (s.size() + Tail.size() < Size) s += Unit;
  return s + Tail;
}

// 200 nested elements per block, blocks repeated; at 10 MB this is over
// 100,000 nested start tags in all.
inline std::string DeepDoc(size_t Size) {
  std::string block;
  for (int i = 0; i < 100; ++i) block += "<div class=d><span>";
  block += "leaf text";
  for (int i = 0; i < 100; ++i) block += "</span></div>";
  return Repeat("<html><body>", block, "</body></html>", Size);
}

inline std::string TableDoc(size_t Size) {
  std::string row = "<tr>";
  for (int i = 0; i < 50; ++i) row += "<td>" + std::to_string(i * 37 % 1000) + "</td>";
  row += "</tr>\n";
  return Repeat("<html><body><table>", row, "</table></body></html>", Size);
}

inline std::string AttrDoc(size_t Size) {
  std::string unit =
      "<a href=\"https://example.org/p?a=1&amp;b=2\" id=x1 class=\"c1 c2 c3\" title='Title text' "
      "data-one=1 data-two=\"two\" style=\"color:red;margin:0\" rel=nofollow target=_blank "
      "hidden>l</a>\n";
  return Repeat("<html><body><p>", unit, "</p></body></html>", Size);
}

inline std::string EntityDoc(size_t Size) {
  std::string unit =
      "<p>Tom &amp; Jerry &lt;3 &gt; caf&eacute; &euro;5 &#x263A; &#169; &nbsp;&mdash;&hellip; "
      "&quot;q&quot; &alpha;&beta;&gamma; &rarr; &copy;&reg;&trade;</p>\n";
  return Repeat("<html><body>", unit, "</body></html>", Size);
}

inline std::string MisnestedDoc(size_t Size) {
  std::string unit =
      "<p>one<p>two <b>bold <i>both</b> italic</i><ul><li>a<li>b</ul>"
      "<table><td>cell<p>in cell</table></span><dl><dt>t<dd>d</dl><div><span>x</div>y\n";
  return Repeat("<html><body>", unit, "</body></html>", Size);
}

}  // namespace htbench
