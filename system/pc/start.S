// The entry of BRAMTOK.COM. DOS starts a .COM program at offset 100h with
// every segment register on its one segment, SP near the segment's top and
// .bss not cleared.
	.code16
	.section .entry, "ax"
	.globl _start
_start:
	// The code the compiler makes needs a 386, so this test uses 8086
	// instructions only. Flags bits 15 and 14 (NT) tell the processors
	// apart: an 8086 keeps both set, a 286 in real mode keeps both clear,
	// a 386 keeps 15 clear and lets a program set 14, in virtual 8086 mode
	// too.
	pushf
	popw	%ax
	movw	%ax, %bx
	orb	$0x40, %ah
	pushw	%ax
	popf
	pushf
	popw	%ax
	pushw	%bx
	popf
	andb	$0xC0, %ah
	cmpb	$0x40, %ah
	jne	too_old

	// The compiled code addresses the stack through ESP.
	movzwl	%sp, %esp
	cld
	movw	$__bss_start, %di
	movw	$__bss_size, %cx
	xorb	%al, %al
	rep stosb
	jmp	_ZN5pager8start_upEv	// does not return

too_old:
	movw	$processor_message, %dx
	movb	$0x09, %ah
	int	$0x21
	int	$0x20

	.section .rodata
processor_message:
	.ascii	"\r\nBRAMTOK requires a 386 or later...\r\n$"

	.section .note.GNU-stack, "", @progbits
