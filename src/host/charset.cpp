// SPDX-License-Identifier: MIT
#include "host/charset.h"

namespace {

// Chooses the lead-byte test for multibyte text: params_set_codepage() maps a code page to a test,
// then updates the flag, the function pointer and the number together. The single-byte defaults
// hold until a call succeeds.
char *IdentityUnixToDos(char *str, int) { return str; }

int SingleByte(int) { return 0; }

/* Shift JIS: lead bytes 0x81-0x9F and 0xE0-0xFC begin two-byte characters. */
int LeadByte932(int c) {
    // Where char is signed, byte 0x81 can arrive as -127; the cast brings it back to 129 before
    // the range checks.
    const unsigned char b = static_cast<unsigned char>(c);
    return ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 0;
}

/* GBK, UHC and Big5: lead bytes 0x81-0xFE. */
int LeadByte81FE(int c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0xFE) ? 2 : 0;
}

int current_codepage = 0;

} // namespace

char *(*_unix_to_dos)(char *, int) = IdentityUnixToDos;
int global_is_multibyte_codepage = 0;
int (*_skip_multibyte_char)(int) = SingleByte;

extern "C" int params_set_codepage(int codepage) {
    int (*hook)(int);
    switch (codepage) {
    case 0:
    case 437:
    case 850:
    case 1252:
        hook = nullptr;
        break;
    case 932:
        hook = LeadByte932;
        break;
    case 936:
    case 949:
    case 950:
        hook = LeadByte81FE;
        break;
    default:
        // Returns before anything is assigned, so an unknown code page leaves the previous setting
        // whole.
        return 0;
    }
    global_is_multibyte_codepage = hook != nullptr;
    // Never null, so callers need no check before calling through it.
    _skip_multibyte_char = hook != nullptr ? hook : SingleByte;
    current_codepage = codepage;
    return 1;
}

extern "C" int params_codepage(void) { return current_codepage; }
