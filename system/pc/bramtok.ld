/* BRAMTOK.COM: a flat image that DOS loads at offset 100h of a 64 KB
   segment, after the program segment prefix. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Room left below the top of the segment for the stack. */
STACK_RESERVE = 0x400;
/* The most BRAMTOK.COM may take on a disk. */
IMAGE_LIMIT = 1280;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.entry))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.* .data.rel.ro*) }
  /* Nothing runs static constructors here. */
  .init_array : { *(.init_array* .ctors*) }
  __image_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.note*) *(.comment) *(.eh_frame*) }
}

__bss_size = __bss_end - __bss_start;

/* The command tail in the program segment prefix, below the image. */
psp_command_tail = 0x80;

ASSERT(__image_end - 0x100 <= IMAGE_LIMIT, "BRAMTOK.COM: the image outgrows IMAGE_LIMIT")
ASSERT(SIZEOF(.init_array) == 0, "BRAMTOK.COM: static constructors would never run")
ASSERT(__bss_end + STACK_RESERVE <= 0x10000,
       "BRAMTOK.COM: image, .bss and stack outgrow the 64 KB segment of a .COM")
