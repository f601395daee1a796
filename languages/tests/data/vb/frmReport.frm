VERSION 5.00
Object = "{831FDD16-0C5C-11D2-A9FC-0000F8754DA1}#2.0#0"; "MSCOMCTL.OCX"
Begin VB.Form frmReport 
   Caption         =   "Report"
   ClientHeight    =   4500
   ClientLeft      =   60
   ClientTop       =   450
   ClientWidth     =   6000
   LinkTopic       =   "Form1"
   ScaleHeight     =   4500
   ScaleWidth      =   6000
   StartUpPosition =   3  'Windows Default
   Begin VB.Timer tmrRefresh 
      Interval        =   1000
      Left            =   5400
      Top             =   3960
   End
   Begin MSComctlLib.TreeView tvwGroups 
      Height          =   3135
      Left            =   120
      TabIndex        =   0
      Top             =   120
      Width           =   2655
      _ExtentX        =   4683
      _ExtentY        =   5530
      _Version        =   393217
      Indentation     =   353
      LineStyle       =   1
      Style           =   7
      Appearance      =   1
   End
   Begin VB.Frame fraRange 
      Caption         =   "Range"
      Height          =   3135
      Left            =   2880
      TabIndex        =   1
      Top             =   120
      Width           =   3015
      Begin VB.Frame fraDates 
         Caption         =   "Dates"
         Height          =   1215
         Left            =   120
         TabIndex        =   2
         Top             =   240
         Width           =   2775
         Begin VB.TextBox txtDate 
            Height          =   285
            Index           =   0
            Left            =   120
            TabIndex        =   3
            Top             =   360
            Width           =   1215
         End
         Begin VB.TextBox txtDate 
            Height          =   285
            Index           =   1
            Left            =   1440
            TabIndex        =   4
            Top             =   360
            Width           =   1215
         End
      End
      Begin VB.CheckBox chkOption 
         Caption         =   "Totals"
         Height          =   255
         Index           =   0
         Left            =   120
         TabIndex        =   5
         Top             =   1680
         Width           =   2655
      End
      Begin VB.CheckBox chkOption 
         Caption         =   "Details"
         Height          =   255
         Index           =   1
         Left            =   120
         TabIndex        =   6
         Top             =   2040
         Width           =   2655
      End
   End
   Begin VB.CommandButton cmdPrint 
      Caption         =   "&Print"
      Height          =   375
      Left            =   4680
      TabIndex        =   7
      Top             =   3480
      Width           =   1215
   End
   Begin VB.Menu mnuReport 
      Caption         =   "&Report"
      Begin VB.Menu mnuReportPrint 
         Caption         =   "&Print"
      End
      Begin VB.Menu mnuReportExport 
         Caption         =   "&Export"
         Begin VB.Menu mnuExportText 
            Caption         =   "As &text..."
         End
         Begin VB.Menu mnuExportCsv 
            Caption         =   "As &CSV..."
            Enabled         =   0   'False
         End
      End
   End
End
Attribute VB_Name = "frmReport"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Explicit

Private mTicks As Long

Private Sub Form_Load()
    Dim root As Node
    Set root = tvwGroups.Nodes.Add(, , "root", "All items")
    tvwGroups.Nodes.Add root, tvwChild, "low", "Low stock"
    tvwGroups.Nodes.Add root, tvwChild, "empty", "Out of stock"
    root.Expanded = True
    txtDate(0).Text = Format$(DateAdd("m", -1, Date), "Short Date")
    txtDate(1).Text = Format$(Date, "Short Date")
    chkOption(0).Value = vbChecked
End Sub

Private Sub tmrRefresh_Timer()
    mTicks = mTicks + 1
    If mTicks Mod 60 = 0 Then Me.Caption = "Report (" & mTicks \ 60 & " min)"
End Sub

Private Sub cmdPrint_Click()
    mnuReportPrint_Click
End Sub

Private Sub mnuReportPrint_Click()
    Dim records() As StockRecord
    If FileStore.LoadAll(records) = 0 Then
        MsgBox "Nothing to print.", vbInformation
        Exit Sub
    End If
    Report.PrintStock records
End Sub

Private Sub mnuExportText_Click()
    Dim records() As StockRecord
    If FileStore.LoadAll(records) > 0 Then FileStore.ExportText records
End Sub

Private Sub txtDate_Validate(Index As Integer, Cancel As Boolean)
    If Not IsDate(txtDate(Index).Text) Then
        Beep
        Cancel = True
    End If
End Sub

Private Sub chkOption_Click(Index As Integer)
    mnuExportCsv.Enabled = (chkOption(1).Value = vbChecked)
End Sub
