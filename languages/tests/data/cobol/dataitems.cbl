000100 IDENTIFICATION DIVISION.                                         DATAITEM
000200 PROGRAM-ID. DATAITEMS.
000300 DATA DIVISION.
000400 WORKING-STORAGE SECTION.                                         DATAITEM
000500 01  CUSTOMER-RECORD.
000600     05  CUST-ID             PIC 9(6).
000700     05  CUST-NAME.                                               DATAITEM
000800         10  FIRST-NAME      PIC X(15).
000900         10  LAST-NAME       PIC X(20).
001000     05  CUST-BALANCE        PIC S9(7)V99 COMP-3.                 DATAITEM
001100     05  CUST-COUNT          PIC 9(5) BINARY.
001200     05  CUST-FLAGS          PIC X.
001300         88  CUST-ACTIVE     VALUE "A".                           DATAITEM
001400         88  CUST-CLOSED     VALUE "C".
001500     05  FILLER              PIC X(5).
001600     05  CUST-HISTORY OCCURS 12 TIMES.                            DATAITEM
001700         10  HIST-MONTH      PIC 99.
001800         10  HIST-AMOUNT     PIC 9(5)V99.
001900 01  ALT-RECORD REDEFINES CUSTOMER-RECORD PIC X(100).             DATAITEM
002000 01  PRINT-LINE.
002100     05  PL-AMOUNT           PIC ZZ,ZZ9.99.
002200     05  PL-DATE             PIC 99/99/99.                        DATAITEM
002300     05  PL-SIGNED           PIC +++9.
002400     05  PL-CR               PIC 9(4)CR.
002500 77  WS-TOTAL                PIC 9(9) COMP VALUE ZERO.            DATAITEM
002600 77  WS-NAME                 PIC X(30) VALUE SPACES.
002700 01  WS-POINTER              USAGE POINTER.
002800 PROCEDURE DIVISION.                                              DATAITEM
002900 MAIN-PARA.
003000     MOVE 1 TO CUST-ID
003100     GOBACK.                                                      DATAITEM
