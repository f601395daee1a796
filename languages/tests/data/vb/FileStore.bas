Attribute VB_Name = "FileStore"
' FileStore: reading and writing the stock files: text, random-access records and binary blocks.
Option Explicit

Public Type StockRecord
    Code As String * 12
    Name As String * 40
    Quantity As Long
    Price As Currency
    Updated As Date
    Active As Boolean
End Type

Public Type BlockHeader
    Magic As Integer
    Version As Byte
    Reserved(2) As Byte
    Length As Long
End Type

Private Const RECORD_FILE = "stock.dat"
Private Const TEXT_FILE$ = "stock.txt"
Private Const MAGIC_WORD = &H4B53
Private mFolder As String
Private mOpenFiles As Integer

Public Property Get Folder() As String
    Folder = mFolder
End Property

Public Property Let Folder(ByVal value As String)
    If Right$(value, 1) <> "\" Then value = value & "\"
    mFolder = value
End Property

Public Function PathOf(ByVal name As String) As String
    PathOf = mFolder & name
End Function

Public Function ReadAllText(ByVal path As String) As String
    Dim f As Integer
    Dim textLine As String
    Dim text As String
    f = FreeFile
    Open path For Input As #f
    Do While Not EOF(f)
        Line Input #f, textLine
        text = text & textLine & vbCrLf
    Loop
    Close #f
    ReadAllText = text
End Function

Public Sub WriteAllText(ByVal path As String, ByVal text As String)
    Dim f As Integer
    f = FreeFile
    Open path For Output As #f
    Print #f, text;
    Close #f
End Sub

Public Sub AppendLine(ByVal path As String, ByVal text As String)
    Dim f As Integer
    f = FreeFile()
    Open path For Append Access Write Lock Write As #f
    Print #f, text
    Close f
End Sub

Public Sub WriteFields(ByVal path As String, ByVal code As String, ByVal qty As Long, ByVal price As Currency)
    Dim f As Integer
    f = FreeFile
    Open path For Output As f
    Write #f, code, qty, price
    Close #f
End Sub

Public Sub ReadFields(ByVal path As String, code As String, qty As Long, price As Currency)
    Dim f As Integer
    f = FreeFile
    Open path For Input Access Read Shared As #f
    Input #f, code, qty, price
    Close #f
End Sub

Public Function RecordCount() As Long
    Dim f As Integer
    Dim r As StockRecord
    f = FreeFile
    Open PathOf(RECORD_FILE) For Random Access Read As #f Len = Len(r)
    RecordCount = LOF(f) \ Len(r)
    Close #f
End Function

Public Function ReadRecord(ByVal index As Long) As StockRecord
    Dim f As Integer
    Dim r As StockRecord
    f = FreeFile
    Open PathOf(RECORD_FILE) For Random Access Read Write Lock Read Write As #f Len = 128
    Get #f, index, r
    Close #f
    ReadRecord = r
End Function

Public Sub WriteRecord(ByVal index As Long, r As StockRecord)
    Dim f As Integer
    f = FreeFile
    Open PathOf(RECORD_FILE) For Random As #f Len = Len(r)
    Put #f, index, r
    Close #f
End Sub

Public Function ReadBlock(ByVal path As String, ByRef header As BlockHeader) As Byte()
    Dim f As Integer
    Dim data() As Byte
    f = FreeFile
    Open path For Binary Access Read As #f
    Get #f, , header
    If header.Magic <> MAGIC_WORD Then
        Close #f
        Err.Raise 5, "FileStore", "Not a stock block file"
    End If
    If header.Length > 0 Then
        ReDim data(0 To header.Length - 1)
        Get #f, , data
    End If
    Close #f
    ReadBlock = data
End Function

Public Sub WriteBlock(ByVal path As String, data() As Byte)
    Dim f As Integer
    Dim header As BlockHeader
    header.Magic = MAGIC_WORD
    header.Version = 1
    header.Length = UBound(data) - LBound(data) + 1
    f = FreeFile
    Open path For Binary Access Write As #f
    Put #f, 1, header
    Put #f, , data
    Close #f
End Sub

Public Sub CloseAll()
    Close
    mOpenFiles = 0
End Sub

Public Function Exists(ByVal path As String) As Boolean
    On Error Resume Next
    Exists = (Len(Dir$(path)) > 0)
    If Err.Number <> 0 Then Exists = False
End Function

Public Sub Backup(ByVal path As String)
    Dim target As String
    target = path & ".bak"
    If Exists(target) Then Kill target
    FileCopy path, target
End Sub

Public Function LoadAll(records() As StockRecord) As Long
    Dim n As Long, i As Long
    n = RecordCount()
    If n = 0 Then
        LoadAll = 0
        Exit Function
    End If
    ReDim records(1 To n)
    For i = 1 To n
        records(i) = ReadRecord(i)
    Next i
    LoadAll = n
End Function

Public Sub SaveAll(records() As StockRecord)
    Dim i As Long
    For i = LBound(records) To UBound(records)
        Call WriteRecord(i, records(i))
    Next
End Sub

Public Sub ExportText(records() As StockRecord)
    Dim f As Integer
    Dim i As Long
    f = FreeFile
    Open PathOf(TEXT_FILE$) For Output As #f
    Print #f, "Code"; Tab(14); "Name"; Tab(56); "Quantity"
    For i = LBound(records) To UBound(records)
        With records(i)
            If .Active Then
                Print #f, Trim$(.Code); Tab(14); Trim$(.Name); Tab(56); .Quantity
            End If
        End With
    Next i
    Close #f
End Sub

Public Function ImportText(ByVal path As String) As Collection
    Dim items As New Collection
    Dim f As Integer, textLine As String, fields() As String
    f = FreeFile
    Open path For Input As #f
    Do Until EOF(f)
        Line Input #f, textLine
        If Len(textLine) > 0 And Left$(textLine, 1) <> "#" Then
            fields = Split(textLine, vbTab)
            If UBound(fields) >= 1 Then items.Add fields(1), fields(0)
        End If
    Loop
    Close #f
    Set ImportText = items
End Function

Public Sub Touch(ByVal path As String)
    Dim f As Integer
    f = FreeFile
    Open path For Append As #f
    Close #f
End Sub
