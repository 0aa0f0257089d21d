// The 32-bit call into the camera library that survives either calling convention (see DuoInvoke).
#include "camera/duocapi.h"

#if defined(__i386__)
// int32_t DuoCallEntry(const void* entry, const uint32_t* words, uint32_t count), itself __cdecl.
// The words are copied onto a 16-byte aligned stack, the entry is called, and the stack pointer is
// then taken back from the frame pointer: a __stdcall callee has removed its arguments, a __cdecl one
// has not, and neither matters. Every register the callee may change (eax, ecx, edx) is caller-saved
// for us too; esi, the one we use, is saved and restored.
__asm__(
    "    .text\n"
    "    .p2align 4\n"
    "    .globl _DuoCallEntry\n"
    "    .def _DuoCallEntry; .scl 2; .type 32; .endef\n"
    "_DuoCallEntry:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %esi\n"
    "    movl 12(%ebp), %esi\n"      // words
    "    movl 16(%ebp), %ecx\n"      // count
    "    leal 0(,%ecx,4), %eax\n"
    "    subl %eax, %esp\n"
    "    andl $-16, %esp\n"
    "    xorl %edx, %edx\n"
    "1:  cmpl %ecx, %edx\n"
    "    jae 2f\n"
    "    movl (%esi,%edx,4), %eax\n"
    "    movl %eax, (%esp,%edx,4)\n"
    "    incl %edx\n"
    "    jmp 1b\n"
    "2:  call *8(%ebp)\n"
    "    leal -4(%ebp), %esp\n"
    "    popl %esi\n"
    "    popl %ebp\n"
    "    ret\n");
#endif
