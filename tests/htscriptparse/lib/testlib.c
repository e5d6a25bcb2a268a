/* Routines the script tests call as external library routines: each one
   reports what it received, so a test sees every slot arrive as declared. */
#include <stdint.h>

/* A 16-bit value arrives zero-extended. */
int32_t ht_word(uint16_t w) { return (int32_t)w; }
int32_t ht_int(int32_t i) { return i * 2; }
int32_t ht_bool(int32_t b) { return b ? 7 : 3; }
int32_t ht_byte(int32_t b) { return b + 1; }

/* Length of a zero-terminated UTF-16 text, plus its first code unit times
   1000. */
int32_t ht_text(const uint16_t* s) {
  int32_t n = 0;
  while (s[n]) ++n;
  return n + (n ? s[0] * 1000 : 0);
}

/* Eight arguments in order: a decimal number of their digits. */
int32_t ht_eight(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                 int32_t h) {
  return ((((((a * 10 + b) * 10 + c) * 10 + d) * 10 + e) * 10 + f) * 10 + g) * 10 + h;
}

static int32_t calls = 0;
void ht_touch(int32_t x) { calls += x; }
int32_t ht_calls(void) { return calls; }
