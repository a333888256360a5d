/* The asset pack, linked into the program as read-only data. */
    .section .rodata
    .global tarvo_assets_pack
    .global tarvo_assets_pack_end
    .balign 16
tarvo_assets_pack:
    .incbin ASSETS_PACK
tarvo_assets_pack_end:
    .byte 0
    .section .note.GNU-stack,"",@progbits
