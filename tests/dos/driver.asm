; DRIVER.COM: runs one program under DOS as a test case says, feeding it keys
; through INT 16h and recording the screen at each of its key waits.
;
;   DRIVER case-file
;
; The case file (binary, little-endian):
;   byte     video mode to set first, FFh to keep the current one
;   byte     FFh, or the scan lines to select before the mode (INT 10h
;            AH=12h BL=30h: 0 200, 1 350, 2 400)
;   byte     0, or the ROM font to load after the mode (INT 10h AH=11h:
;            11h 8x14, 12h 8x8), which gives the mode more rows
;   byte     number of keys typed ahead, then that many key words
;   word     number of keys to give at key reads, then that many key words
;   ASCIIZ   program to run (EXEC)
;   ASCIIZ   its command tail, the text after its name, empty for none
;   ASCIIZ   file for its standard input, empty to inherit
;   ASCIIZ   file for its standard output (created), empty to inherit
;   ASCIIZ   file to write the results to
;   ASCIIZ   file to save the video BIOS's 8x16 font to, empty for none
; A key word is the BIOS's: scan code in the high byte, character in the low.
; The keys are given in the order the program reads them: at its key waits,
; and, when its standard input is the console, to the console's line input.
;
; The result file:
;   "BTKR", byte exit code, byte termination type (INT 21h 4Dh),
;   byte number of screens, byte number of waits past the last key given,
;   byte 1 when the BIOS keyboard buffer is empty at the end, 3 bytes zero,
;   then the screens, SLOT_SIZE bytes each: byte columns, byte cursor row,
;   byte cursor column, byte rows, then that many rows of columns cells
;   (character, attribute). One screen per key wait, the last at the end;
;   keys read for a line of console input record none.

        cpu     8086
        org     100h

SLOT_SIZE       equ     8192            ; 80 columns of 50 rows and the slot's head
SLOT_PARAGRAPHS equ     SLOT_SIZE / 16
SLOT_SHIFT      equ     9               ; SLOT_PARAGRAPHS is 2^9
MAX_SCREENS     equ     15
ROWS            equ     25
BIOS_DATA       equ     40h
VIDEO_ROWS      equ     84h             ; the rows less one, on an EGA or later
KEY_HEAD        equ     1Ah
KEY_TAIL        equ     1Ch
VIDEO_COLUMNS   equ     4Ah
VIDEO_START     equ     4Eh
CURSOR_PAGE_0   equ     50h
TEXT_VIDEO      equ     0B800h
ENTER_KEY       equ     1C0Dh
CTRL_Z_KEY      equ     2C1Ah
READ_HANDLE     equ     3Fh

start:
        mov     sp, stack_top
        ; Keep 64 KB for the driver and give the rest back for the program.
        mov     ah, 4Ah
        mov     bx, 1000h
        int     21h
        jc      fail
        mov     ah, 48h
        mov     bx, SLOT_SIZE * MAX_SCREENS / 16
        int     21h
        jc      fail
        mov     [screens_segment], ax

        call    read_case
        call    set_video_mode
        call    save_font
        call    type_ahead
        call    hook_keyboard
        call    hook_dos
        call    redirect
        call    make_tail
        call    run_program
        call    take_snapshot           ; the screen at the end
        call    restore_handles
        call    unhook_dos
        call    unhook_keyboard
        call    check_buffer_empty
        call    write_results
        mov     ax, 4C00h
        int     21h

fail:
        cmp     word [old_int21+2], 0
        je      .keyboard
        call    unhook_dos
.keyboard:
        cmp     word [old_int16+2], 0
        je      .report
        call    unhook_keyboard
.report:
        mov     dx, fail_message
        mov     ah, 09h
        int     21h
        mov     ax, 4C02h
        int     21h

; Reads the case file named on the command line into case_data and sets
; the pointers to its fields.
read_case:
        mov     si, 81h
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        dec     si
        mov     dx, si
.name:  lodsb
        cmp     al, 0Dh
        je      .end
        cmp     al, ' '
        jne     .name
.end:   mov     byte [si-1], 0
        mov     ax, 3D00h
        int     21h
        jc      fail
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, CASE_SIZE
        mov     dx, case_data
        int     21h
        jc      fail
        mov     ah, 3Eh
        int     21h

        mov     si, case_data
        lodsb
        mov     [video_mode], al
        lodsb
        mov     [scan_lines], al
        lodsb
        mov     [font], al
        lodsb
        mov     [type_ahead_count], al
        mov     [type_ahead_keys], si
        call    skip_words
        lodsw
        mov     [key_count], ax
        mov     [keys], si
        add     si, ax
        add     si, ax
        mov     [program_name], si
        call    skip_string
        mov     [tail_text], si
        call    skip_string
        mov     [input_name], si
        call    skip_string
        mov     [output_name], si
        call    skip_string
        mov     [result_name], si
        call    skip_string
        mov     [font_name], si
        ret

; Moves SI past AL key words.
skip_words:
        xor     ah, ah
        add     si, ax
        add     si, ax
        ret

; Moves SI past one ASCIIZ string.
skip_string:
        lodsb
        or      al, al
        jnz     skip_string
        ret

set_video_mode:
        mov     al, [scan_lines]
        cmp     al, 0FFh
        je      .mode
        mov     ah, 12h
        mov     bl, 30h
        int     10h
.mode:  mov     al, [video_mode]
        cmp     al, 0FFh
        je      .font
        xor     ah, ah
        int     10h
.font:  mov     al, [font]
        or      al, al
        jz      .done
        mov     ah, 11h
        xor     bl, bl
        int     10h
.done:  ret

; Saves the 256 characters of the video BIOS's 8x16 font, 16 bytes each.
save_font:
        mov     dx, [font_name]
        mov     si, dx
        cmp     byte [si], 0
        je      .none
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      fail
        mov     [font_handle], ax
        push    bp
        push    es
        mov     ax, 1130h
        mov     bh, 06h
        int     10h
        mov     dx, bp
        mov     ax, es
        pop     es
        pop     bp
        push    ds
        mov     ds, ax
        mov     ah, 40h
        mov     bx, [cs:font_handle]
        mov     cx, 256 * 16
        int     21h
        pop     ds
        jc      fail
        mov     ah, 3Eh
        int     21h
.none:  ret

; Puts the typed-ahead keys into the BIOS keyboard buffer.
type_ahead:
        mov     cl, [type_ahead_count]
        xor     ch, ch
        mov     si, [type_ahead_keys]
        jcxz    .done
.next:  push    cx
        lodsw
        mov     cx, ax
        mov     ah, 05h
        int     16h
        pop     cx
        loop    .next
.done:  ret

hook_keyboard:
        mov     ax, 3516h
        int     21h
        mov     [old_int16], bx
        mov     [old_int16+2], es
        push    ds
        pop     es
        mov     ax, 2516h
        mov     dx, keyboard_hook
        int     21h
        ret

unhook_keyboard:
        push    ds
        lds     dx, [old_int16]
        mov     ax, 2516h
        int     21h
        pop     ds
        ret

hook_dos:
        mov     ax, 3521h
        int     21h
        mov     [old_int21], bx
        mov     [old_int21+2], es
        push    ds
        pop     es
        mov     ax, 2521h
        mov     dx, dos_hook
        int     21h
        ret

unhook_dos:
        push    ds
        lds     dx, [old_int21]
        mov     ax, 2521h
        int     21h
        pop     ds
        ret

; Points handle 0 and 1 at the case's files, keeping the old ones.
redirect:
        mov     si, [input_name]
        cmp     byte [si], 0
        je      .output
        mov     bx, 0
        call    save_handle
        mov     [saved_input], ax
        mov     dx, si
        mov     ax, 3D00h
        int     21h
        jc      fail
        xor     cx, cx
        call    move_handle
.output:
        mov     si, [output_name]
        cmp     byte [si], 0
        je      .done
        mov     bx, 1
        call    save_handle
        mov     [saved_output], ax
        mov     dx, si
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      fail
        mov     cx, 1
        call    move_handle
.done:  ret

; Gives a duplicate of handle BX in AX.
save_handle:
        mov     ah, 45h
        int     21h
        jc      fail
        ret

; Makes handle CX what handle AX is, then closes AX.
move_handle:
        mov     bx, ax
        mov     ah, 46h
        int     21h
        jc      fail
        mov     ah, 3Eh
        int     21h
        ret

restore_handles:
        mov     ax, [saved_input]
        cmp     ax, 0FFFFh
        je      .output
        xor     cx, cx
        call    move_handle
.output:
        mov     ax, [saved_output]
        cmp     ax, 0FFFFh
        je      .done
        mov     cx, 1
        call    move_handle
.done:  ret

; Puts the case's command tail into exec_tail as EXEC passes it on: its
; length, the text, a CR.
make_tail:
        mov     si, [tail_text]
        mov     di, exec_tail + 1
        xor     cx, cx
.copy:  lodsb
        or      al, al
        jz      .end
        stosb
        inc     cx
        jmp     .copy
.end:   mov     byte [di], 0Dh
        mov     [exec_tail], cl
        ret

; EXECs the program and keeps its exit code; DOS 2 keeps no register but
; CS and IP across the call.
run_program:
        mov     [exec_block+4], cs
        mov     [exec_block+8], cs
        mov     [exec_block+12], cs
        mov     [saved_sp], sp
        mov     dx, [program_name]
        mov     bx, exec_block
        mov     ax, 4B00h
        int     21h
        cli
        mov     ax, cs
        mov     ss, ax
        mov     sp, [cs:saved_sp]
        sti
        mov     ds, ax
        mov     es, ax
        jc      fail
        mov     ah, 4Dh
        int     21h
        mov     [exit_code], ax
        ret

check_buffer_empty:
        push    ds
        mov     ax, BIOS_DATA
        mov     ds, ax
        mov     ax, [KEY_HEAD]
        cmp     ax, [KEY_TAIL]
        pop     ds
        jne     .not
        mov     byte [buffer_empty], 1
.not:   ret

; Copies the text screen, its width and the cursor into the next slot.
take_snapshot:
        push    ax
        push    cx
        push    si
        push    di
        push    ds
        push    es
        mov     ax, cs
        mov     ds, ax
        mov     al, [screen_count]
        cmp     al, MAX_SCREENS
        jae     .full
        inc     byte [screen_count]
        xor     ah, ah
        mov     cl, SLOT_SHIFT
        shl     ax, cl
        add     ax, [screens_segment]
        mov     es, ax                  ; a segment of its own for each slot
        xor     di, di
        mov     ax, BIOS_DATA
        mov     ds, ax
        mov     al, [VIDEO_COLUMNS]
        stosb
        mov     ax, [CURSOR_PAGE_0]     ; AL column, AH row
        xchg    al, ah
        stosw
        ; An MDA's or a CGA's BIOS leaves the rows byte 0: 25 rows.
        mov     cl, [VIDEO_ROWS]
        inc     cl
        cmp     cl, ROWS
        jae     .rows
        mov     cl, ROWS
.rows:  mov     al, cl
        stosb
        mov     al, [VIDEO_COLUMNS]
        mul     cl
        mov     cx, ax                  ; cells
        mov     si, [VIDEO_START]
        mov     ax, TEXT_VIDEO
        mov     ds, ax
        rep     movsw
.full:  pop     es
        pop     ds
        pop     di
        pop     si
        pop     cx
        pop     ax
        ret

; INT 21h: notes the function, so that the keyboard hook knows a key read
; for a handle read (the console's line input) from a key wait.
dos_hook:
        mov     [cs:dos_function], ah
        jmp     far [cs:old_int21]

; INT 16h: a read while the BIOS buffer is empty is answered with the next
; key of the case. Made for a key wait of the program, it is recorded
; first; made for the console's line input, it is typing. Everything else,
; the reads that empty the type-ahead included, goes to the BIOS.
keyboard_hook:
        cmp     ah, 00h
        je      .read
        cmp     ah, 10h
        je      .read
.bios:  jmp     far [cs:old_int16]
.read:  push    ds
        push    ax
        mov     ax, BIOS_DATA
        mov     ds, ax
        mov     ax, [KEY_HEAD]
        cmp     ax, [KEY_TAIL]
        pop     ax
        pop     ds
        jne     .bios
        cmp     byte [cs:dos_function], READ_HANDLE
        je      .key
        call    take_snapshot
.key:   push    si
        mov     si, [cs:keys_given]
        cmp     si, [cs:key_count]
        jae     .spare
        inc     word [cs:keys_given]
        add     si, si
        add     si, [cs:keys]
        mov     ax, [cs:si]
        pop     si
        iret
.spare: inc     byte [cs:spare_waits]
        mov     ax, ENTER_KEY
        cmp     byte [cs:dos_function], READ_HANDLE
        jne     .given
        ; Typing with no keys left: Ctrl-Z and Enter by turns end the input.
        xor     byte [cs:spare_ctrl_z], 1
        jz      .given
        mov     ax, CTRL_Z_KEY
.given: pop     si
        iret

write_results:
        mov     dx, [result_name]
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      fail
        mov     bx, ax
        mov     al, [screen_count]
        mov     [header_screens], al
        mov     ah, 40h
        mov     cx, HEADER_SIZE
        mov     dx, header
        int     21h
        jc      fail
        mov     cl, [screen_count]
        xor     ch, ch
        mov     dx, [screens_segment]
        jcxz    .close
.slot:  push    cx
        push    dx
        push    ds
        mov     ds, dx
        xor     dx, dx
        mov     cx, SLOT_SIZE
        mov     ah, 40h
        int     21h
        pop     ds
        pop     dx
        pop     cx
        jc      fail
        add     dx, SLOT_PARAGRAPHS
        loop    .slot
.close: mov     ah, 3Eh
        int     21h
        ret

fail_message    db      "DRIVER: a DOS call failed", 0Dh, 0Ah, "$"

header          db      "BTKR"
exit_code       dw      0
header_screens  db      0
spare_waits     db      0
buffer_empty    db      0
                db      0, 0, 0
HEADER_SIZE     equ     $ - header

screen_count    db      0
keys_given      dw      0
key_count       dw      0
saved_input     dw      0FFFFh
saved_output    dw      0FFFFh
exec_block      dw      0               ; environment: the driver's
                dw      exec_tail, 0
                dw      5Ch, 0
                dw      6Ch, 0
exec_tail       db      0, 0Dh          ; made by make_tail
                times 126 db 0
old_int16       dd      0               ; zero until hooked
old_int21       dd      0               ; zero until hooked
dos_function    db      0               ; AH of the last INT 21h call
spare_ctrl_z    db      0               ; 1 when the last spare key was Ctrl-Z

section .bss
screens_segment resw    1
saved_sp        resw    1
font_handle     resw    1
video_mode      resb    1
scan_lines      resb    1
font            resb    1
type_ahead_count resb   1
type_ahead_keys resw    1
keys            resw    1
program_name    resw    1
tail_text       resw    1
input_name      resw    1
output_name     resw    1
result_name     resw    1
font_name       resw    1
CASE_SIZE       equ     1024
case_data       resb    CASE_SIZE
                resb    1024
stack_top:
