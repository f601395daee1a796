Attribute VB_Name = "Report"
' Report: the stock list printed or shown in the debug window.
Option Explicit

Private Const LINES_PER_PAGE As Integer = 60
Private mPage As Integer
Private mLine As Integer

Public Sub PrintStock(records() As StockRecord)
    Dim i As Long
    Dim total As Currency
    mPage = 0
    StartPage
    For i = LBound(records) To UBound(records)
        If records(i).Active Then
            If mLine >= LINES_PER_PAGE Then
                Printer.NewPage
                StartPage
            End If
            PrintRow records(i)
            total = total + records(i).Quantity * records(i).Price
        End If
    Next i
    Printer.Print
    Printer.Print "Total value: "; Format$(total, "#,##0.00")
    Printer.EndDoc
End Sub

Private Sub StartPage()
    mPage = mPage + 1
    mLine = 0
    With Printer
        .FontName = "Courier New"
        .FontSize = 10
        .FontBold = True
        Printer.Print APP_TITLE; Tab(60); "Page "; mPage
        .FontBold = False
    End With
    Printer.Print String$(72, "-")
    mLine = 2
End Sub

Private Sub PrintRow(r As StockRecord)
    With r
        Printer.Print Trim$(.Code); Tab(14); Left$(Trim$(.Name), 30); Tab(46); _
            Format$(.Quantity, "0"); Tab(56); Format$(.Price, "0.00")
    End With
    mLine = mLine + 1
End Sub

Public Sub DumpStock(records() As StockRecord)
    Dim i As Long
    For i = LBound(records) To UBound(records)
        Debug.Print i, records(i).Code, records(i).Quantity
    Next
End Sub

Public Function Summary(records() As StockRecord) As String
    Dim i As Long, active As Long, empty As Long
    For i = LBound(records) To UBound(records)
        If records(i).Active Then
            active = active + 1
            If records(i).Quantity = 0 Then empty = empty + 1
        End If
    Next i
    Summary = active & " items, " & empty & " out of stock"
End Function

Public Function Histogram(values() As Long, ByVal buckets As Integer) As Long()
    Dim counts() As Long
    Dim i As Long, b As Integer, top As Long
    ReDim counts(1 To buckets)
    top = 1
    For i = LBound(values) To UBound(values)
        If values(i) > top Then top = values(i)
    Next i
    For i = LBound(values) To UBound(values)
        b = Int(values(i) / (top + 1) * buckets) + 1
        counts(b) = counts(b) + 1
    Next i
    Histogram = counts
End Function
