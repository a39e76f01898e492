/* Native functions in C for the tests of native calls. The recorders take
   eight words and keep what they find there, so a caller may pass fewer; the
   stdcall one removes all eight words whatever was passed, as a procedure
   declared with the wrong arguments would. Each also keeps where its frame
   lay: from the same call site that is the same place every time, unless
   the stack was left unbalanced. */
unsigned zor_test_words[8];
void* zor_test_frame;
int zor_test_calls;

static int Record(unsigned w0, unsigned w1, unsigned w2, unsigned w3, unsigned w4, unsigned w5,
                  unsigned w6, unsigned w7, void* frame) {
    unsigned words[8] = {w0, w1, w2, w3, w4, w5, w6, w7};
    for (int i = 0; i < 8; ++i)
        zor_test_words[i] = words[i];
    zor_test_frame = frame;
    ++zor_test_calls;
    return (int)w0;
}

int zor_test_record_cdecl(unsigned w0, unsigned w1, unsigned w2, unsigned w3, unsigned w4,
                          unsigned w5, unsigned w6, unsigned w7) {
    return Record(w0, w1, w2, w3, w4, w5, w6, w7, __builtin_frame_address(0));
}

int __attribute__((stdcall))
zor_test_record_stdcall(unsigned w0, unsigned w1, unsigned w2, unsigned w3, unsigned w4,
                        unsigned w5, unsigned w6, unsigned w7) {
    return Record(w0, w1, w2, w3, w4, w5, w6, w7, __builtin_frame_address(0));
}

/* A float result, which comes back in the x87 register st(0). */
double zor_test_half(int value) {
    return value / 2.0;
}
