       identification division.
       program-id. lowcase2.
      * Written in lower case, as newer shops do.
       data division.
       working-storage section.
       01  ws-total                    pic 9(6)v99 value zero.
       01  ws-item-price               pic 9(4)v99.
       01  ws-qty                      pic 9(3).
       01  ws-discount                 pic v99 value .05.
       procedure division.
       main-procedure.
           move 19.99 to ws-item-price
           move 3 to ws-qty
           perform add-line
           move 5.25 to ws-item-price
           move 10 to ws-qty
           perform add-line
           compute ws-total rounded = ws-total * (1 - ws-discount)
           display "total: " ws-total
           stop run.
       add-line.
           compute ws-total = ws-total + ws-item-price * ws-qty.
       add-line-exit.
           exit.
