VERSION 5.00
Object = "{831FDD16-0C5C-11D2-A9FC-0000F8754DA1}#2.0#0"; "MSCOMCTL.OCX"
Object = "{F9043C88-F6F2-101A-A3C9-08002B2F49FB}#1.2#0"; "COMDLG32.OCX"
Begin VB.Form frmMain 
   BorderStyle     =   1  'Fixed Single
   Caption         =   "Stock Keeper"
   ClientHeight    =   5850
   ClientLeft      =   45
   ClientTop       =   630
   ClientWidth     =   8415
   BeginProperty Font 
      Name            =   "MS Sans Serif"
      Size            =   8.25
      Charset         =   0
      Weight          =   400
      Underline       =   0   'False
      Italic          =   0   'False
      Strikethrough   =   0   'False
   EndProperty
   Icon            =   "frmMain.frx":0000
   LinkTopic       =   "Form1"
   MaxButton       =   0   'False
   ScaleHeight     =   5850
   ScaleWidth      =   8415
   StartUpPosition =   2  'CenterScreen
   Begin MSComDlg.CommonDialog dlgFile 
      Left            =   7800
      Top             =   5160
      _ExtentX        =   847
      _ExtentY        =   847
      _Version        =   393216
      DefaultExt      =   "dat"
      Filter          =   "Stock files (*.dat)|*.dat|All files (*.*)|*.*"
   End
   Begin MSComctlLib.ListView lvwItems 
      Height          =   3495
      Left            =   120
      TabIndex        =   0
      Top             =   120
      Width           =   5655
      _ExtentX        =   9975
      _ExtentY        =   6165
      View            =   3
      LabelEdit       =   1
      LabelWrap       =   -1  'True
      HideSelection   =   0   'False
      FullRowSelect   =   -1  'True
      _Version        =   393217
      ForeColor       =   -2147483640
      BackColor       =   -2147483643
      BorderStyle     =   1
      Appearance      =   1
      NumItems        =   3
      BeginProperty ColumnHeader(1) {BDD1F052-858B-11D1-B16A-00C0F0283628} 
         Text            =   "Code"
         Object.Width           =   2540
      EndProperty
      BeginProperty ColumnHeader(2) {BDD1F052-858B-11D1-B16A-00C0F0283628} 
         SubItemIndex    =   1
         Text            =   "Name"
         Object.Width           =   4410
      EndProperty
      BeginProperty ColumnHeader(3) {BDD1F052-858B-11D1-B16A-00C0F0283628} 
         Alignment       =   1
         SubItemIndex    =   2
         Text            =   "Quantity"
         Object.Width           =   1764
      EndProperty
   End
   Begin VB.Frame fraFilter 
      Caption         =   "Show"
      Height          =   1575
      Left            =   5880
      TabIndex        =   1
      Top             =   120
      Width           =   2415
      Begin VB.OptionButton optShow 
         Caption         =   "All items"
         Height          =   255
         Index           =   0
         Left            =   120
         TabIndex        =   2
         Top             =   360
         Value           =   -1  'True
         Width           =   2055
      End
      Begin VB.OptionButton optShow 
         Caption         =   "Low stock"
         Height          =   255
         Index           =   1
         Left            =   120
         TabIndex        =   3
         Top             =   720
         Width           =   2055
      End
      Begin VB.OptionButton optShow 
         Caption         =   "Out of stock"
         Height          =   255
         Index           =   2
         Left            =   120
         TabIndex        =   4
         Top             =   1080
         Width           =   2055
      End
   End
   Begin VB.CheckBox chkActive 
      Caption         =   "Active only"
      Height          =   255
      Left            =   5880
      TabIndex        =   5
      Top             =   1800
      Value           =   1  'Checked
      Width           =   2415
   End
   Begin VB.TextBox txtSearch 
      Height          =   285
      Left            =   5880
      MaxLength       =   40
      TabIndex        =   6
      Top             =   2520
      Width           =   2415
   End
   Begin VB.ListBox lstLog 
      Height          =   1035
      Left            =   120
      TabIndex        =   7
      Top             =   3720
      Width           =   5655
   End
   Begin VB.PictureBox picGauge 
      BackColor       =   &H8000000F&
      BorderStyle     =   0  'None
      Height          =   495
      Left            =   5880
      ScaleHeight     =   495
      ScaleWidth      =   2415
      TabIndex        =   8
      Top             =   3000
      Width           =   2415
   End
   Begin VB.CommandButton cmdAction 
      Caption         =   "&Add"
      Height          =   375
      Index           =   0
      Left            =   120
      TabIndex        =   9
      Top             =   4920
      Width           =   1215
   End
   Begin VB.CommandButton cmdAction 
      Caption         =   "&Remove"
      Enabled         =   0   'False
      Height          =   375
      Index           =   1
      Left            =   1440
      TabIndex        =   10
      Top             =   4920
      Width           =   1215
   End
   Begin VB.CommandButton cmdAction 
      Caption         =   "&Edit"
      Enabled         =   0   'False
      Height          =   375
      Index           =   2
      Left            =   2760
      TabIndex        =   11
      Top             =   4920
      Width           =   1215
   End
   Begin VB.Label lblStatus 
      Caption         =   "Ready"
      Height          =   255
      Left            =   120
      TabIndex        =   12
      Top             =   5400
      Width           =   8175
   End
   Begin VB.Menu mnuFile 
      Caption         =   "&File"
      Begin VB.Menu mnuFileOpen 
         Caption         =   "&Open..."
         Shortcut        =   ^O
      End
      Begin VB.Menu mnuFileSave 
         Caption         =   "&Save"
         Shortcut        =   ^S
      End
      Begin VB.Menu mnuFileSep 
         Caption         =   "-"
      End
      Begin VB.Menu mnuFileExit 
         Caption         =   "E&xit"
      End
   End
   Begin VB.Menu mnuHelp 
      Caption         =   "&Help"
      Begin VB.Menu mnuHelpAbout 
         Caption         =   "&About..."
      End
   End
End
Attribute VB_Name = "frmMain"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Explicit

Private WithEvents mInventory As Inventory
Attribute mInventory.VB_VarHelpID = -1
Private mFileName As String
Private mFilter As Integer

Private Sub Form_Load()
    Set mInventory = New Inventory
    mFilter = 0
    Me.Caption = APP_TITLE
    StartClock
    If Len(Command$) > 0 Then OpenFile Command$
    RefreshList
End Sub

Private Sub Form_QueryUnload(Cancel As Integer, UnloadMode As Integer)
    If mInventory.Dirty Then
        Select Case MsgBox("Save changes?", vbYesNoCancel Or vbQuestion, APP_TITLE)
            Case vbYes
                mnuFileSave_Click
            Case vbCancel
                Cancel = True
        End Select
    End If
End Sub

Private Sub Form_Resize()
    If Me.WindowState = vbMinimized Then Exit Sub
    lvwItems.Width = Max(Me.ScaleWidth - fraFilter.Width - 360, 1000)
    lblStatus.Top = Me.ScaleHeight - lblStatus.Height - 120
End Sub

Private Sub cmdAction_Click(Index As Integer)
    Select Case Index
        Case 0
            AddItem
        Case 1
            RemoveSelected
        Case 2
            EditSelected
    End Select
    RefreshList
End Sub

Private Sub optShow_Click(Index As Integer)
    mFilter = Index
    RefreshList
End Sub

Private Sub chkActive_Click()
    RefreshList
End Sub

Private Sub txtSearch_Change()
    RefreshList
End Sub

Private Sub txtSearch_KeyPress(KeyAscii As Integer)
    If KeyAscii = vbKeyReturn Then
        KeyAscii = 0
        RefreshList
    ElseIf KeyAscii = vbKeyEscape Then
        txtSearch.Text = ""
    End If
End Sub

Private Sub lvwItems_ItemClick(ByVal Item As MSComctlLib.ListItem)
    cmdAction(1).Enabled = True
    cmdAction(2).Enabled = True
    lblStatus.Caption = Item.Text & " selected"
End Sub

Private Sub lvwItems_DblClick()
    If Not lvwItems.SelectedItem Is Nothing Then EditSelected
End Sub

Private Sub mnuFileOpen_Click()
    On Error GoTo Cancelled
    With dlgFile
        .CancelError = True
        .DialogTitle = "Open stock file"
        .ShowOpen
        OpenFile .FileName
    End With
    Exit Sub
Cancelled:
    If Err.Number <> cdlCancel Then MsgBox Err.Description, vbExclamation
End Sub

Private Sub mnuFileSave_Click()
    Dim records() As StockRecord
    If Len(mFileName) = 0 Then
        dlgFile.ShowSave
        mFileName = dlgFile.FileName
    End If
    mInventory.SaveTo records
    FileStore.Folder = App.Path
    FileStore.SaveAll records
    lblStatus.Caption = "Saved " & mInventory.Count & " items"
End Sub

Private Sub mnuFileExit_Click()
    Unload Me
End Sub

Private Sub mnuHelpAbout_Click()
    frmAbout.Show vbModal, Me
End Sub

Private Sub mInventory_ItemAdded(item As StockItem)
    lstLog.AddItem "Added " & item.Code
End Sub

Private Sub mInventory_LowStock(item As StockItem, cancel As Boolean)
    If MsgBox(item.Name & " is running low. Accept?", vbYesNo) = vbNo Then cancel = True
End Sub

Private Sub OpenFile(ByVal path As String)
    Dim records() As StockRecord
    Dim n As Long
    mFileName = path
    FileStore.Folder = Left$(path, InStrRev(path, "\"))
    n = FileStore.LoadAll(records)
    If n > 0 Then mInventory.LoadFrom records
    lblStatus.Caption = "Opened " & path
End Sub

Private Sub RefreshList()
    Dim item As StockItem
    Dim entry As ListItem
    lvwItems.ListItems.Clear
    For Each item In mInventory.Find("*" & txtSearch.Text & "*")
        If Shown(item) Then
            Set entry = lvwItems.ListItems.Add(, item.Code, item.Code)
            entry.SubItems(1) = item.Name
            entry.SubItems(2) = CStr(item.Quantity)
        End If
    Next item
    DrawGauge
End Sub

Private Function Shown(item As StockItem) As Boolean
    Select Case mFilter
        Case 0: Shown = True
        Case 1: Shown = item.Quantity < mInventory.Threshold And item.Quantity > 0
        Case 2: Shown = item.Quantity = 0
    End Select
End Function

Private Sub DrawGauge()
    Dim share As Single
    picGauge.Cls
    If mInventory.Count = 0 Then Exit Sub
    share = mInventory.LowItems.Count / mInventory.Count
    picGauge.Line (0, 0)-(picGauge.ScaleWidth * share, picGauge.ScaleHeight), vbRed, BF
    picGauge.CurrentX = 60
    picGauge.CurrentY = 60
    picGauge.Print Format$(share, "0%"); " low"
End Sub

Private Sub AddItem()
    Dim code As String
    code = InputBox("Code of the new item:", APP_TITLE)
    If Len(code) = 0 Then Exit Sub
    If mInventory.Contains(code) Then
        MsgBox "There is an item " & code & " already.", vbInformation
    Else
        mInventory.Add code, "New item"
    End If
End Sub

Private Sub RemoveSelected()
    If lvwItems.SelectedItem Is Nothing Then Exit Sub
    mInventory.Remove lvwItems.SelectedItem.Key
End Sub

Private Sub EditSelected()
    Dim item As StockItem
    Set item = mInventory(lvwItems.SelectedItem.Key)
    Load frmOptions
    frmOptions.Edit item
    frmOptions.Show vbModal
    Set item = Nothing
End Sub
