VERSION 5.00
Begin VB.Form frmAbout 
   BorderStyle     =   3  'Fixed Dialog
   Caption         =   "About"
   ClientHeight    =   2400
   ClientLeft      =   2340
   ClientTop       =   1935
   ClientWidth     =   4500
   ClipControls    =   0   'False
   LinkTopic       =   "Form2"
   MaxButton       =   0   'False
   MinButton       =   0   'False
   ScaleHeight     =   160
   ScaleMode       =   3  'Pixel
   ScaleWidth      =   300
   ShowInTaskbar   =   0   'False
   Begin VB.PictureBox picIcon 
      AutoSize        =   -1  'True
      BorderStyle     =   0  'None
      ClipControls    =   0   'False
      Height          =   36
      Left            =   16
      ScaleHeight     =   36
      ScaleWidth      =   36
      TabIndex        =   0
      Top             =   16
      Width           =   36
   End
   Begin VB.CommandButton cmdOK 
      Cancel          =   -1  'True
      Caption         =   "OK"
      Default         =   -1  'True
      Height          =   23
      Left            =   208
      TabIndex        =   1
      Top             =   128
      Width           =   84
   End
   Begin VB.Label lblTitle 
      Caption         =   "Stock Keeper"
      BeginProperty Font 
         Name            =   "MS Sans Serif"
         Size            =   12
         Charset         =   0
         Weight          =   700
         Underline       =   0   'False
         Italic          =   0   'False
         Strikethrough   =   0   'False
      EndProperty
      Height          =   24
      Left            =   70
      TabIndex        =   2
      Top             =   16
      Width           =   211
   End
   Begin VB.Label lblVersion 
      Caption         =   "Version"
      Height          =   15
      Left            =   70
      TabIndex        =   3
      Top             =   52
      Width           =   211
   End
   Begin VB.Label lblDescription 
      Caption         =   "Keeps the stock of a small shop."
      ForeColor       =   &H00000000&
      Height          =   38
      Left            =   70
      TabIndex        =   4
      Top             =   75
      Width           =   211
   End
End
Attribute VB_Name = "frmAbout"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Explicit

Private Sub Form_Load()
    Me.Caption = "About " & App.Title
    lblVersion.Caption = "Version " & App.Major & "." & App.Minor & "." & App.Revision
    lblTitle.Caption = App.Title
End Sub

Private Sub cmdOK_Click()
    Unload Me
End Sub
