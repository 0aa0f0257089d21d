// Calls into the camera library through DuoInvoke: arguments arrive in order and intact, the answer
// comes back, and on i686 the caller's stack is the same afterwards whether the callee removed its
// arguments (__stdcall) or left them (__cdecl).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "camera/duocapi.h"

namespace {

// A pointer as one word for the answers below (folded on x86_64, itself on i686).
uint32_t WordOf(const void* pointer)
{
    const uint64_t value = reinterpret_cast<uintptr_t>(pointer);
    return static_cast<uint32_t>(value ^ (value >> 32));
}

// Every argument counts, and in its place: a swapped or dropped word changes the answer.
int32_t Mix(std::initializer_list<uint32_t> words)
{
    uint32_t h = 0x9e3779b9u;
    for (uint32_t w : words)
        h = (h ^ w) * 0x01000193u + 0x7f4a7c15u;
    return static_cast<int32_t>(h);
}

int32_t __stdcall Stdcall0() { return -7; }
int32_t __cdecl Cdecl0() { return -7; }
int32_t __stdcall Stdcall1(const void* a) { return Mix({WordOf(a)}); }
int32_t __cdecl Cdecl1(const void* a) { return Mix({WordOf(a)}); }
int32_t __stdcall Stdcall3(int32_t a, int32_t b, int32_t c) { return Mix({uint32_t(a), uint32_t(b), uint32_t(c)}); }
int32_t __cdecl Cdecl3(int32_t a, int32_t b, int32_t c) { return Mix({uint32_t(a), uint32_t(b), uint32_t(c)}); }
int32_t __stdcall Stdcall4(int32_t a, void* b, int32_t c, uint32_t* d)
{
    if (d)
        *d = 0xC0FFEEu;  // an out-argument written through the pointer handed over
    return Mix({uint32_t(a), WordOf(b), uint32_t(c), WordOf(d)});
}
int32_t __cdecl Cdecl4(int32_t a, void* b, int32_t c, uint32_t* d)
{
    if (d)
        *d = 0xC0FFEEu;
    return Mix({uint32_t(a), WordOf(b), uint32_t(c), WordOf(d)});
}
int32_t __stdcall Stdcall5(void* a, uint32_t b, const void* c, uint32_t d, int32_t e)
{
    return Mix({WordOf(a), b, WordOf(c), d, uint32_t(e)});
}
int32_t __cdecl Cdecl5(void* a, uint32_t b, const void* c, uint32_t d, int32_t e)
{
    return Mix({WordOf(a), b, WordOf(c), d, uint32_t(e)});
}

template <typename F>
const void* Entry(F* function)
{
    return reinterpret_cast<const void*>(function);
}

// Calls entry many times from one frame whose locals the compiler addresses from the stack pointer:
// were the stack pointer left off after a call, the locals would be read from the wrong place (or the
// return would jump astray) long before the loop ends.
template <typename... Args>
__attribute__((noinline)) bool SameAnswerEveryTime(const void* entry, int32_t expected, Args... args)
{
    volatile uint32_t guard[4] = {0x600DF00Du, 0x11111111u, 0x22222222u, 0x33333333u};
    for (int i = 0; i < 20000; ++i) {
        if (DuoInvoke(entry, args...) != expected)
            return false;
        guard[i & 3] = guard[i & 3];
    }
    return guard[0] == 0x600DF00Du && guard[1] == 0x11111111u && guard[2] == 0x22222222u &&
           guard[3] == 0x33333333u;
}

TEST(LibraryCall, ArgumentsAndAnswerPassIntactInBothConventions)
{
    int32_t local = 0;
    uint32_t out = 0;
    const uint8_t bytes[3] = {1, 2, 3};
    const auto mix3 = Mix({0xFFFFFFFFu, 0x80000000u, 512u});
    const auto mix4 = Mix({143u, WordOf(&local), 2u, WordOf(&out)});
    const auto mix5 = Mix({WordOf(&local), 921600u, WordOf(bytes), 183204u, 4u});
    struct Case {
        const char* name;
        const void* entry;
        int32_t answer;
    };
    const Case noArguments[] = {{"stdcall", Entry(Stdcall0), -7}, {"cdecl", Entry(Cdecl0), -7}};
    for (const Case& c : noArguments) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DuoInvoke(c.entry), c.answer);
        EXPECT_TRUE(SameAnswerEveryTime(c.entry, c.answer));
    }
    for (const void* entry : {Entry(Stdcall1), Entry(Cdecl1)}) {
        EXPECT_EQ(DuoInvoke(entry, static_cast<const void*>(bytes)), Mix({WordOf(bytes)}));
        EXPECT_TRUE(SameAnswerEveryTime(entry, Mix({WordOf(bytes)}), static_cast<const void*>(bytes)));
    }
    for (const void* entry : {Entry(Stdcall3), Entry(Cdecl3)}) {
        EXPECT_EQ(DuoInvoke(entry, int32_t(-1), INT32_MIN, int32_t(512)), mix3);
        EXPECT_NE(DuoInvoke(entry, int32_t(512), INT32_MIN, int32_t(-1)), mix3) << "order must matter";
        EXPECT_TRUE(SameAnswerEveryTime(entry, mix3, int32_t(-1), INT32_MIN, int32_t(512)));
    }
    for (const void* entry : {Entry(Stdcall4), Entry(Cdecl4)}) {
        out = 0;
        EXPECT_EQ(DuoInvoke(entry, int32_t(143), static_cast<void*>(&local), int32_t(2), &out), mix4);
        EXPECT_EQ(out, 0xC0FFEEu);
        EXPECT_TRUE(SameAnswerEveryTime(entry, mix4, int32_t(143), static_cast<void*>(&local), int32_t(2), &out));
    }
    for (const void* entry : {Entry(Stdcall5), Entry(Cdecl5)}) {
        EXPECT_EQ(DuoInvoke(entry, static_cast<void*>(&local), uint32_t(921600), static_cast<const void*>(bytes),
                            uint32_t(183204), int32_t(4)),
                  mix5);
        EXPECT_TRUE(SameAnswerEveryTime(entry, mix5, static_cast<void*>(&local), uint32_t(921600),
                                        static_cast<const void*>(bytes), uint32_t(183204), int32_t(4)));
    }
}

#if defined(__i386__)
// StackShift(entry, words, count): the stack pointer after DuoCallEntry returns minus the one before
// the call, measured in assembly so that nothing of the compiler's stands between; 0 is right.
extern "C" int32_t StackShift(const void* entry, const uint32_t* words, uint32_t count);
__asm__(
    "    .text\n"
    "    .globl _StackShift\n"
    "    .def _StackShift; .scl 2; .type 32; .endef\n"
    "_StackShift:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl 16(%ebp)\n"
    "    pushl 12(%ebp)\n"
    "    pushl 8(%ebp)\n"
    "    movl %esp, %ebx\n"
    "    call _DuoCallEntry\n"
    "    movl %esp, %eax\n"
    "    subl %ebx, %eax\n"
    "    movl %ebx, %esp\n"
    "    addl $12, %esp\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");

TEST(LibraryCall, StackPointerIsRestoredWhicheverSideCleansUp)
{
    uint32_t out = 0;
    int32_t local = 0;
    const uint32_t four[] = {143u, WordOf(&local), 2u, WordOf(&out)};
    const uint32_t three[] = {1u, 2u, 3u};
    struct Case {
        const char* name;
        const void* entry;
        const uint32_t* words;
        uint32_t count;
    };
    const Case cases[] = {
        {"stdcall, none", Entry(Stdcall0), nullptr, 0}, {"cdecl, none", Entry(Cdecl0), nullptr, 0},
        {"stdcall, 3", Entry(Stdcall3), three, 3},      {"cdecl, 3", Entry(Cdecl3), three, 3},
        {"stdcall, 4", Entry(Stdcall4), four, 4},       {"cdecl, 4", Entry(Cdecl4), four, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StackShift(c.entry, c.words, c.count), 0);
    }
}
#endif

}  // namespace
