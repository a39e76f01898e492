/* The i386 call of a native procedure with a run-time argument list.

   uint32_t zor_native_call(const void* address, const uint32_t* words,
                            uint32_t bytes)     (cdecl)

   Pushes the `bytes` of argument words last word first, so that the first
   parameter lies at the lowest address, calls `address` and returns its eax.
   The stack pointer is then restored from the frame: a stdcall callee (which
   removed its arguments) and a cdecl callee (which did not) both leave it
   balanced, and so does a callee declared with the wrong convention or
   argument count. A callee that returns a float leaves it in st(0), where
   nobody takes it: it is discarded, so the x87 stack stays empty. */

#if defined(_WIN32)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
    .globl SYMBOL(zor_native_call)
#if !defined(_WIN32)
    .type SYMBOL(zor_native_call), @function
#endif
    .p2align 4
SYMBOL(zor_native_call):
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %ebx
    movl 16(%ebp), %ecx         /* bytes */
    movl 12(%ebp), %esi         /* words */
    movl %esp, %eax             /* pad so that the first word lands 16-byte */
    subl %ecx, %eax             /* aligned, as callees expect */
    andl $15, %eax
    subl %eax, %esp
    shrl $2, %ecx
    jz 2f
1:  pushl -4(%esi,%ecx,4)       /* one word at a time: the stack's pages are */
    decl %ecx                   /* touched in order, as guard pages need */
    jnz 1b
2:  fnstsw %ax
    movl %eax, %ebx             /* the x87 stack top before the call */
    call *8(%ebp)
    movl %eax, %ecx
    fnstsw %ax
    xorl %ebx, %eax
    testl $0x3800, %eax         /* the top moved: a float result to discard */
    jz 3f
    fstp %st(0)
3:  movl %ecx, %eax
    leal -8(%ebp), %esp
    popl %ebx
    popl %esi
    popl %ebp
    ret
#if !defined(_WIN32)
    .size SYMBOL(zor_native_call), . - SYMBOL(zor_native_call)
    .section .note.GNU-stack, "", @progbits
#endif
