#include "misaligned_call.h"

// i386 only; the frame is built by hand because no compiler keeps a chosen
// misalignment for us.
asm(R"(
    .text
    .globl _callWithMisalignedStack
_callWithMisalignedStack:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl 8(%ebp), %eax
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl 20(%ebp), %edx
    leal 0(,%ecx,4), %ebx
    movl %esp, %edi
    subl %ebx, %edi
    subl $16, %edi
    andl $-16, %edi
    addl %edx, %edi
    movl %edi, %esp
    xorl %edx, %edx
1:
    cmpl %ecx, %edx
    jge 2f
    movl (%esi,%edx,4), %ebx
    movl %ebx, (%esp,%edx,4)
    incl %edx
    jmp 1b
2:
    call *%eax
    leal -12(%ebp), %esp
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret
)");
