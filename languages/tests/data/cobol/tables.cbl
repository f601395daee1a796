000100 IDENTIFICATION DIVISION.                                         TABLES
000200 PROGRAM-ID. TABLES1.
000300 DATA DIVISION.
000400 WORKING-STORAGE SECTION.                                         TABLES
000500 01  TABLE-SIZE              PIC 9(3) VALUE 10.
000600 01  PRICE-TABLE.
000700     05  PRICE-ENTRY OCCURS 1 TO 50 TIMES                         TABLES
000800                     DEPENDING ON TABLE-SIZE
000900                     INDEXED BY PX.
001000         10  ITEM-CODE       PIC X(4).                            TABLES
001100         10  ITEM-PRICE      PIC 9(3)V99.
001200 01  MATRIX.
001300     05  ROW-ENTRY OCCURS 3 TIMES.                                TABLES
001400         10  CELL            PIC 9(2) OCCURS 4 TIMES.
001500 01  FOUND-PRICE             PIC 9(3)V99.
001600 PROCEDURE DIVISION.                                              TABLES
001700 MAIN-PARA.
001800     SET PX TO 1
001900     SEARCH PRICE-ENTRY                                           TABLES
002000         AT END MOVE 0 TO FOUND-PRICE
002100         WHEN ITEM-CODE (PX) = "A100"
002200             MOVE ITEM-PRICE (PX) TO FOUND-PRICE                  TABLES
002300     END-SEARCH
002400     MOVE 5 TO CELL (2, 3)
002500     GOBACK.                                                      TABLES
