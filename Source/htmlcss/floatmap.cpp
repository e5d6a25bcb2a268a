#include "htmlcss/floatmap.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TBlockFloats, TObject)

}  // namespace ht
