VERSION 5.00
Begin VB.Form frmOptions 
   BorderStyle     =   3  'Fixed Dialog
   Caption         =   "Item"
   ClientHeight    =   3195
   ClientLeft      =   2760
   ClientTop       =   3750
   ClientWidth     =   4680
   LinkTopic       =   "Form1"
   MaxButton       =   0   'False
   MinButton       =   0   'False
   ScaleHeight     =   3195
   ScaleWidth      =   4680
   ShowInTaskbar   =   0   'False
   Begin VB.Frame fraItem 
      Caption         =   "Details"
      Height          =   2295
      Left            =   120
      TabIndex        =   0
      Top             =   120
      Width           =   4455
      Begin VB.TextBox txtCode 
         Height          =   285
         Left            =   1320
         MaxLength       =   12
         TabIndex        =   2
         Top             =   360
         Width           =   1575
      End
      Begin VB.TextBox txtName 
         Height          =   285
         Left            =   1320
         TabIndex        =   4
         Top             =   720
         Width           =   2895
      End
      Begin VB.TextBox txtQuantity 
         Alignment       =   1  'Right Justify
         Height          =   285
         Left            =   1320
         TabIndex        =   6
         Text            =   "0"
         Top             =   1080
         Width           =   975
      End
      Begin VB.TextBox txtPrice 
         Alignment       =   1  'Right Justify
         Height          =   285
         Left            =   1320
         TabIndex        =   8
         Text            =   "0.00"
         Top             =   1440
         Width           =   975
      End
      Begin VB.CheckBox chkTaxed 
         Caption         =   "Taxed"
         Height          =   255
         Left            =   1320
         TabIndex        =   9
         Top             =   1860
         Width           =   1215
      End
      Begin VB.Label lblCaption 
         Caption         =   "Code:"
         Height          =   255
         Index           =   0
         Left            =   120
         TabIndex        =   1
         Top             =   390
         Width           =   1095
      End
      Begin VB.Label lblCaption 
         Caption         =   "Name:"
         Height          =   255
         Index           =   1
         Left            =   120
         TabIndex        =   3
         Top             =   750
         Width           =   1095
      End
      Begin VB.Label lblCaption 
         Caption         =   "Quantity:"
         Height          =   255
         Index           =   2
         Left            =   120
         TabIndex        =   5
         Top             =   1110
         Width           =   1095
      End
      Begin VB.Label lblCaption 
         Caption         =   "Price:"
         Height          =   255
         Index           =   3
         Left            =   120
         TabIndex        =   7
         Top             =   1470
         Width           =   1095
      End
   End
   Begin VB.CommandButton OKButton 
      Caption         =   "OK"
      Default         =   -1  'True
      Height          =   375
      Left            =   2160
      TabIndex        =   10
      Top             =   2640
      Width           =   1215
   End
   Begin VB.CommandButton CancelButton 
      Cancel          =   -1  'True
      Caption         =   "Cancel"
      Height          =   375
      Left            =   3360
      TabIndex        =   11
      Top             =   2640
      Width           =   1215
   End
End
Attribute VB_Name = "frmOptions"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Explicit

Private mItem As StockItem
Private mAccepted As Boolean

Public Property Get Accepted() As Boolean
    Accepted = mAccepted
End Property

Public Sub Edit(ByVal item As StockItem)
    Set mItem = item
    txtCode.Text = item.Code
    txtCode.Locked = True
    txtName.Text = item.Name
    txtQuantity.Text = CStr(item.Quantity)
    txtPrice.Text = Format$(item.Price, "0.00")
    chkTaxed.Value = IIf(item.HasTag("taxed"), vbChecked, vbUnchecked)
End Sub

Private Sub Form_Activate()
    txtName.SetFocus
End Sub

Private Sub OKButton_Click()
    Dim qty As Double
    If Not TryParse(txtQuantity.Text, qty) Then
        MsgBox "The quantity must be a number.", vbExclamation
        txtQuantity.SetFocus
        Exit Sub
    End If
    If Not mItem Is Nothing Then
        mItem.Name = txtName.Text
        mItem.Quantity = CLng(qty)
        mItem.Price = CCur(Val(txtPrice.Text))
        If chkTaxed.Value = vbChecked Then mItem.AddTag "taxed"
    End If
    mAccepted = True
    Me.Hide
End Sub

Private Sub CancelButton_Click()
    mAccepted = False
    Me.Hide
End Sub

Private Sub txtQuantity_Validate(Cancel As Boolean)
    Cancel = Not IsNumeric(txtQuantity.Text)
End Sub

Private Sub txtPrice_GotFocus()
    With txtPrice
        .SelStart = 0
        .SelLength = Len(.Text)
    End With
End Sub
