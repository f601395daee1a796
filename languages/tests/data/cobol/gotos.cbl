000100 IDENTIFICATION DIVISION.                                         GOTOS
000200 PROGRAM-ID. GOTOS.
000300 DATA DIVISION.
000400 WORKING-STORAGE SECTION.                                         GOTOS
000500 01  N                       PIC 9(2) VALUE 0.
000600 PROCEDURE DIVISION.
000700 MAIN SECTION.                                                    GOTOS
000800 START-PARA.
000900     ADD 1 TO N
001000     IF N < 5                                                     GOTOS
001100         GO TO START-PARA
001200     END-IF
001300     GO TO END-PARA.                                              GOTOS
001400 MIDDLE-PARA.
001500     DISPLAY "NEVER".
001600 END-PARA.                                                        GOTOS
001700     GOBACK.
001800 OTHER-WORK SECTION.
001900 WORK-PARA.                                                       GOTOS
002000     DISPLAY N.
