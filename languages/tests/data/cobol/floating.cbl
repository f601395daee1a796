000100 IDENTIFICATION DIVISION.                                         FLOATING
000200 PROGRAM-ID. INLINE1.
000300 DATA DIVISION.
000400 WORKING-STORAGE SECTION.                                         FLOATING
000500 *> A floating comment in fixed form.
000600 01  TOTAL                   PIC 9(6) VALUE 0.  *> the sum
000700 01  FACTOR                  PIC 9(3) VALUE 4.                    FLOATING
000800 PROCEDURE DIVISION.
000900 MAIN-PARA.
001000     COMPUTE TOTAL = FACTOR * 3 *> multiply, not a comment        FLOATING
001100D   DISPLAY "DEBUG " TOTAL
001200     DISPLAY TOTAL
001300     GOBACK.                                                      FLOATING
