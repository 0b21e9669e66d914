// Quillet's main form. The logo (Image1) holds no picture; the heading and the port group use
// Thai faces, which the platform maps to a Thai font.
object Form1: TForm1
  Left = 34
  Top = 32
  Width = 1034
  Height = 804
  Caption = 'Vantrel Terminal - QC Test Section  V2.04 for XP  06/2006'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OnCreate = FormCreate
  object Image1: TImage
    Left = 15
    Top = 7
    Width = 122
    Height = 122
  end
  object Label5: TLabel
    Left = 24
    Top = 712
    Caption = 'Vantrel  โปรแกรมเทอร์มินัล แผนกทดสอบคุณภาพ  V2.04 XP'
    Font.Charset = THAI_CHARSET
    Font.Color = clBlue
    Font.Height = -32
    Font.Name = 'KodchiangUPC'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object GroupBox1: TGroupBox
    Left = 745
    Top = 53
    Width = 246
    Height = 149
    Caption = 'Setup ComPort'
    Color = clSilver
    Font.Charset = THAI_CHARSET
    Font.Color = clYellow
    Font.Height = -20
    Font.Name = 'EucrosiaUPC'
    Font.Style = [fsBold]
    ParentColor = False
    ParentFont = False
    TabOrder = 0
    object Label1: TLabel
      Left = 10
      Top = 44
      Caption = 'COMPORT'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clRed
      Font.Height = -13
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object Label2: TLabel
      Left = 10
      Top = 89
      Caption = 'BAUDRATE'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clRed
      Font.Height = -13
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object com: TComboBox
      Left = 88
      Top = 37
      Width = 144
      Height = 33
      Cursor = crHandPoint
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -20
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ItemHeight = 25
      ParentFont = False
      TabOrder = 0
      Text = ' '
      OnChange = comChange
      Items = (
        'COM1'
        'COM2'
        'COM3'
        'COM4'
        'COM5'
        'COM6'
        'COM7'
        'COM8'
        'COM9'
        'COM10'
        'COM11'
        'COM12'
        'COM13'
        'COM14'
        'COM15')
    end
    object baud: TComboBox
      Left = 88
      Top = 82
      Width = 144
      Height = 33
      Cursor = crHandPoint
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -20
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ItemHeight = 25
      ParentFont = False
      TabOrder = 1
      Text = ' '
      OnChange = baudChange
      Items = (
        '150'
        '300'
        '600'
        '1200'
        '2400'
        '4800'
        '9600'
        '19200'
        '38400'
        '57600'
        '115200')
    end
    object Button1: TButton
      Left = 88
      Top = 119
      Width = 70
      Height = 23
      Cursor = crHandPoint
      Caption = 'Open Port'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clYellow
      Font.Height = -11
      Font.Name = 'Georgia'
      Font.Style = [fsBold]
      ParentFont = False
      TabOrder = 2
      OnClick = Button1Click
    end
    object Button2: TButton
      Left = 160
      Top = 119
      Width = 72
      Height = 23
      Cursor = crHandPoint
      Caption = 'Close Port'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = []
      ParentFont = False
      TabOrder = 3
      OnClick = Button2Click
    end
  end
  object C_DTR: TCheckBox
    Left = 894
    Top = 67
    Width = 42
    Height = 17
    Cursor = crHandPoint
    Caption = 'DTR'
    TabOrder = 1
    OnClick = C_DTRClick
  end
  object C_RTS: TCheckBox
    Left = 938
    Top = 67
    Width = 46
    Height = 17
    Cursor = crHandPoint
    Caption = 'RTS'
    TabOrder = 2
    OnClick = C_RTSClick
  end
  object DTRLight: TApdStatusLight
    Left = 880
    Top = 30
    Width = 49
    Height = 12
    Lit = False
  end
  object RTSLight: TApdStatusLight
    Left = 936
    Top = 30
    Width = 49
    Height = 12
    Lit = False
    LitColor = clLime
    NotLitColor = clRed
  end
  object Light1: TApdStatusLight
    Left = 23
    Top = 178
    Width = 53
    Height = 12
    Lit = False
    LitColor = clLime
    NotLitColor = clRed
  end
  object Light2: TApdStatusLight
    Left = 75
    Top = 178
    Width = 53
    Height = 12
    Lit = False
  end
  object ON_COM: TLabel
    Left = 40
    Top = 200
    Caption = 'ON'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clGreen
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object OFF_COM: TLabel
    Left = 88
    Top = 200
    Caption = 'OFF'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clGreen
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Font: TPageControl
    Left = 142
    Top = 30
    Width = 380
    Height = 172
    ActivePage = TabSheet1
    TabOrder = 3
    object TabSheet1: TTabSheet
      Caption = 'ABC 123'
      object GroupBox2: TGroupBox
        Left = 2
        Top = 0
        Width = 252
        Height = 142
        object KEY_ESC_0: TButton
          Left = 6
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'ESC'
          OnClick = KEY_ESC_0Click
        end
        object KEY_A: TButton
          Left = 41
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'A'
          Default = True
          Cancel = True
          OnClick = Key_AClick
        end
        object KEY_B: TButton
          Left = 76
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'B'
          Default = True
          Cancel = True
          OnClick = Key_BClick
        end
        object KEY_C: TButton
          Left = 111
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'C'
          Default = True
          Cancel = True
          OnClick = Key_CClick
        end
        object KEY_D: TButton
          Left = 146
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'D'
          Default = True
          Cancel = True
          OnClick = Key_DClick
        end
        object KEY_E: TButton
          Left = 181
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'E'
          Default = True
          Cancel = True
          OnClick = Key_EClick
        end
        object KEY_F: TButton
          Left = 6
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'F'
          Default = True
          Cancel = True
          OnClick = Key_FClick
        end
        object KEY_G: TButton
          Left = 41
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'G'
          Default = True
          Cancel = True
          OnClick = Key_GClick
        end
        object KEY_H: TButton
          Left = 76
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'H'
          Default = True
          Cancel = True
          OnClick = Key_HClick
        end
        object KEY_I: TButton
          Left = 111
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'I'
          Default = True
          Cancel = True
          OnClick = Key_IClick
        end
        object KEY_J: TButton
          Left = 146
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'J'
          Default = True
          Cancel = True
          OnClick = Key_JClick
        end
        object KEY_K: TButton
          Left = 181
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'K'
          Default = True
          Cancel = True
          OnClick = Key_KClick
        end
        object KEY_L: TButton
          Left = 216
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'L'
          Default = True
          Cancel = True
          OnClick = Key_LClick
        end
        object KEY_M: TButton
          Left = 6
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'M'
          Default = True
          Cancel = True
          OnClick = Key_MClick
        end
        object KEY_N: TButton
          Left = 41
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'N'
          Default = True
          Cancel = True
          OnClick = Key_NClick
        end
        object KEY_O: TButton
          Left = 76
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'O'
          Default = True
          Cancel = True
          OnClick = Key_OClick
        end
        object KEY_P: TButton
          Left = 111
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'P'
          Default = True
          Cancel = True
          OnClick = Key_PClick
        end
        object KEY_Q: TButton
          Left = 146
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'Q'
          Default = True
          Cancel = True
          OnClick = Key_QClick
        end
        object KEY_R: TButton
          Left = 181
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'R'
          Default = True
          Cancel = True
          OnClick = Key_RClick
        end
        object KEY_S: TButton
          Left = 216
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'S'
          Default = True
          Cancel = True
          OnClick = Key_SClick
        end
        object KEY_T: TButton
          Left = 6
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'T'
          Default = True
          Cancel = True
          OnClick = Key_TClick
        end
        object KEY_U: TButton
          Left = 41
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'U'
          Default = True
          Cancel = True
          OnClick = Key_UClick
        end
        object KEY_V: TButton
          Left = 76
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'V'
          Default = True
          Cancel = True
          OnClick = Key_VClick
        end
        object KEY_W: TButton
          Left = 111
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'W'
          Default = True
          Cancel = True
          OnClick = Key_WClick
        end
        object KEY_X: TButton
          Left = 146
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'X'
          Default = True
          Cancel = True
          OnClick = Key_XClick
        end
        object KEY_Y: TButton
          Left = 181
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'Y'
          Default = True
          Cancel = True
          OnClick = Key_YClick
        end
        object KEY_Z: TButton
          Left = 216
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'Z'
          Default = True
          Cancel = True
          OnClick = Key_ZClick
        end
      end
      object GroupBox3: TGroupBox
        Left = 258
        Top = 0
        Width = 114
        Height = 142
        object KEY_1: TButton
          Left = 6
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '1'
          Default = True
          Cancel = True
          OnClick = Key_1Click
        end
        object KEY_2: TButton
          Left = 41
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '2'
          Default = True
          Cancel = True
          OnClick = Key_2Click
        end
        object Button5: TButton
          Left = 76
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '3'
          Default = True
          Cancel = True
          OnClick = Key_3Click
        end
        object KEY_4: TButton
          Left = 6
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '4'
          Default = True
          Cancel = True
          OnClick = Key_4Click
        end
        object Button7: TButton
          Left = 41
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '5'
          Default = True
          Cancel = True
          OnClick = Key_5Click
        end
        object Button8: TButton
          Left = 76
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '6'
          Default = True
          Cancel = True
          OnClick = Key_6Click
        end
        object KEY_7: TButton
          Left = 6
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '7'
          Default = True
          Cancel = True
          OnClick = Key_7Click
        end
        object KEY_8: TButton
          Left = 41
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '8'
          Default = True
          Cancel = True
          OnClick = Key_8Click
        end
        object Key_9: TButton
          Left = 76
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '9'
          Default = True
          Cancel = True
          OnClick = Key_9Click
        end
        object KEY_Sting_0: TButton
          Left = 6
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '*'
          Default = True
          Cancel = True
          OnClick = KEY_Sting_0Click
        end
        object Key_0: TButton
          Left = 41
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '0'
          Default = True
          Cancel = True
          OnClick = Key_0Click
        end
        object KEY_Shap_0: TButton
          Left = 76
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '#'
          Default = True
          Cancel = True
          OnClick = KEY_Shap_0Click
        end
      end
    end
    object TabSheet2: TTabSheet
      Caption = '?/><.*_+123'
      object GroupBox5: TGroupBox
        Left = 2
        Top = 0
        Width = 252
        Height = 142
        object KEY_ESC_1: TButton
          Left = 6
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = 'ESC'
          OnClick = KEY_ESC_1Click
        end
        object KEY_SM_A: TButton
          Left = 41
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '!'
          Default = True
          Cancel = True
          OnClick = KEY_SM_AClick
        end
        object KEY_SM_B: TButton
          Left = 76
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '@'
          Default = True
          Cancel = True
          OnClick = KEY_SM_BClick
        end
        object KEY_SM_C: TButton
          Left = 111
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '$'
          Default = True
          Cancel = True
          OnClick = KEY_SM_CClick
        end
        object KEY_SM_D: TButton
          Left = 146
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '%'
          Default = True
          Cancel = True
          OnClick = KEY_SM_DClick
        end
        object KEY_SM_E: TButton
          Left = 181
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '&&'
          Default = True
          Cancel = True
          OnClick = KEY_SM_EClick
        end
        object KEY_SM_F: TButton
          Left = 6
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '('
          Default = True
          Cancel = True
          OnClick = KEY_SM_FClick
        end
        object KEY_SM_G: TButton
          Left = 41
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = ')'
          Default = True
          Cancel = True
          OnClick = KEY_SM_GClick
        end
        object KEY_SM_H: TButton
          Left = 76
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '-'
          Default = True
          Cancel = True
          OnClick = KEY_SM_HClick
        end
        object KEY_SM_I: TButton
          Left = 111
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '_'
          Default = True
          Cancel = True
          OnClick = KEY_SM_IClick
        end
        object KEY_SM_J: TButton
          Left = 146
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '+'
          Default = True
          Cancel = True
          OnClick = KEY_SM_JClick
        end
        object KEY_SM_K: TButton
          Left = 181
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '\'
          Default = True
          Cancel = True
          OnClick = KEY_SM_KClick
        end
        object KEY_SM_L: TButton
          Left = 216
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '"'
          Default = True
          Cancel = True
          OnClick = KEY_SM_LClick
        end
        object KEY_SM_M: TButton
          Left = 6
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '^'
          Default = True
          Cancel = True
          OnClick = KEY_SM_MClick
        end
        object KEY_SM_N: TButton
          Left = 41
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = ':'
          Default = True
          Cancel = True
          OnClick = KEY_SM_NClick
        end
        object KEY_SM_O: TButton
          Left = 76
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = ';'
          Default = True
          Cancel = True
          OnClick = KEY_SM_OClick
        end
        object KEY_SM_P: TButton
          Left = 111
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '/'
          Default = True
          Cancel = True
          OnClick = KEY_SM_PClick
        end
        object KEY_SM_Q: TButton
          Left = 146
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '?'
          Default = True
          Cancel = True
          OnClick = KEY_SM_QClick
        end
        object KEY_SM_R: TButton
          Left = 181
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '<'
          Default = True
          Cancel = True
          OnClick = KEY_SM_RClick
        end
        object KEY_SM_S: TButton
          Left = 216
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '>'
          Default = True
          Cancel = True
          OnClick = KEY_SM_SClick
        end
        object KEY_SM_T: TButton
          Left = 6
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '.'
          Default = True
          Cancel = True
          OnClick = KEY_SM_TClick
        end
        object KEY_SM_U: TButton
          Left = 41
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = ','
          Default = True
          Cancel = True
          OnClick = KEY_SM_UClick
        end
        object KEY_SM_V: TButton
          Left = 76
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '{'
          Default = True
          Cancel = True
          OnClick = KEY_SM_VClick
        end
        object KEY_SM_W: TButton
          Left = 111
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '}'
          Default = True
          Cancel = True
          OnClick = KEY_SM_WClick
        end
        object KEY_SM_X: TButton
          Left = 146
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '['
          Default = True
          Cancel = True
          OnClick = KEY_SM_XClick
        end
        object KEY_SM_Y: TButton
          Left = 181
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = ']'
          Default = True
          Cancel = True
          OnClick = KEY_SM_YClick
        end
        object KEY_SM_Z: TButton
          Left = 216
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '~'
          Default = True
          Cancel = True
          OnClick = KEY_SM_ZClick
        end
      end
      object GroupBox6: TGroupBox
        Left = 258
        Top = 0
        Width = 114
        Height = 142
        object KEY_SM_1: TButton
          Left = 6
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '1'
          Default = True
          Cancel = True
          OnClick = KEY_SM_1Click
        end
        object KEY_SM_2: TButton
          Left = 41
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '2'
          Default = True
          Cancel = True
          OnClick = KEY_SM_2Click
        end
        object KEY_SM_3: TButton
          Left = 76
          Top = 12
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '3'
          Default = True
          Cancel = True
          OnClick = KEY_SM_3Click
        end
        object KEY_SM_4: TButton
          Left = 6
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '4'
          Default = True
          Cancel = True
          OnClick = KEY_SM_4Click
        end
        object KEY_SM_5: TButton
          Left = 41
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '5'
          Default = True
          Cancel = True
          OnClick = KEY_SM_5Click
        end
        object KEY_SM_6: TButton
          Left = 76
          Top = 44
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '6'
          Default = True
          Cancel = True
          OnClick = KEY_SM_6Click
        end
        object KEY_SM_7: TButton
          Left = 6
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '7'
          Default = True
          Cancel = True
          OnClick = KEY_SM_7Click
        end
        object KEY_SM_8: TButton
          Left = 41
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '8'
          Default = True
          Cancel = True
          OnClick = KEY_SM_8Click
        end
        object KEY_SM_9: TButton
          Left = 76
          Top = 76
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '9'
          Default = True
          Cancel = True
          OnClick = KEY_SM_9Click
        end
        object KEY_Sting_1: TButton
          Left = 6
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '*'
          Default = True
          Cancel = True
          OnClick = KEY_Sting_1Click
        end
        object KEY_SM_0: TButton
          Left = 41
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '0'
          Default = True
          Cancel = True
          OnClick = KEY_SM_0Click
        end
        object KEY_Shap_1: TButton
          Left = 76
          Top = 108
          Width = 33
          Height = 28
          Cursor = crHandPoint
          Caption = '#'
          Default = True
          Cancel = True
          OnClick = KEY_Shap_1Click
        end
      end
    end
  end
  object ENT_C: TCheckBox
    Left = 30
    Top = 134
    Width = 97
    Height = 17
    Cursor = crHandPoint
    Caption = 'Ent. :ENA./#'
    TabOrder = 4
    OnClick = ENT_CClick
  end
  object Cap1: TCheckBox
    Left = 30
    Top = 156
    Width = 97
    Height = 17
    Cursor = crHandPoint
    Caption = 'CapsLock'
    TabOrder = 5
    OnClick = Cap1Click
  end
  object Label3: TLabel
    Left = 550
    Top = 44
    Caption = 'Command1'
  end
  object Edit1: TEdit
    Left = 550
    Top = 64
    Width = 75
    Height = 24
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clRed
    Font.Height = -15
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    MaxLength = 4
    ParentFont = False
    TabOrder = 6
    Text = ' '
  end
  object Button3: TButton
    Left = 632
    Top = 64
    Width = 50
    Height = 24
    Cursor = crHandPoint
    Caption = 'GO!'
    TabOrder = 7
    OnClick = Button3Click
  end
  object Label4: TLabel
    Left = 552
    Top = 100
    Caption = 'Command2'
  end
  object Edit3: TEdit
    Left = 552
    Top = 120
    Width = 81
    Height = 24
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clGreen
    Font.Height = -15
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 8
    Text = ' '
  end
  object Button6: TButton
    Left = 640
    Top = 120
    Width = 50
    Height = 24
    Cursor = crHandPoint
    Caption = 'GO!'
    TabOrder = 9
    OnClick = Button6Click
  end
  object Delay_comport: TLabel
    Left = 552
    Top = 156
    Caption = 'Delay_comportSend'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clRed
    Font.Height = -13
    Font.Name = 'Arial Narrow'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Line: TLabel
    Left = 552
    Top = 181
    Caption = 'Line'
  end
  object line_com1: TMaskEdit
    Left = 578
    Top = 177
    Width = 40
    Height = 21
    EditMask = '!999;1;_'
    MaxLength = 3
    TabOrder = 10
    Text = '000'
  end
  object Cha: TLabel
    Left = 630
    Top = 181
    Caption = 'Cha'
  end
  object cha_com1: TMaskEdit
    Left = 654
    Top = 177
    Width = 40
    Height = 21
    EditMask = '!999;1;_'
    MaxLength = 3
    TabOrder = 11
    Text = '000'
  end
  object Edit2: TEdit
    Left = 24
    Top = 224
    Width = 354
    Height = 21
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clBlue
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentFont = False
    TabOrder = 12
    Text = '*.*'
  end
  object Browse: TButton
    Left = 384
    Top = 222
    Width = 65
    Height = 25
    Cursor = crHandPoint
    Caption = 'Browse'
    TabOrder = 13
    OnClick = BrowseClick
  end
  object Send: TButton
    Left = 454
    Top = 222
    Width = 65
    Height = 25
    Cursor = crHandPoint
    Caption = 'Send'
    TabOrder = 14
    OnClick = SendClick
  end
  object Button4: TButton
    Left = 903
    Top = 214
    Width = 82
    Height = 24
    Cursor = crHandPoint
    Caption = 'TerminalFont'
    TabOrder = 15
    OnClick = Button4Click
  end
  object StatusBar1: TStatusBar
    Color = clSilver
    Panels = <
      item
        Width = 50
      end
      item
        Width = 50
      end
      item
        Width = 50
      end>
  end
  object AdTerminal1: TAdTerminal
    Left = 7
    Top = 260
    Width = 986
    Height = 453
    CaptureFile = 'TERMINAL.CAP'
    ComPort = ApdComPort1
    Scrollback = False
    Color = clBlue
    Font.Charset = OEM_CHARSET
    Font.Color = clWhite
    Font.Height = -15
    Font.Name = 'Terminal'
    Font.Style = []
    ParentColor = False
    ParentFont = False
    TabOrder = 16
  end
  object ApdComPort1: TApdComPort
    Baud = 9600
    AutoOpen = False
    DTR = False
    RTS = False
    TraceName = 'RERA.TRC'
    LogName = 'RERA.LOG'
  end
  object ApdProtocol1: TApdProtocol
    ComPort = ApdComPort1
    ProtocolType = ptZmodem
    FileMask = '*.*'
    BlockCheckMethod = bcmCrc32
    HandshakeWait = 1092
    Overhead = 20
    StatusInterval = 10
    KermitPadCharacter = 0
  end
  object OpenDialog1: TOpenDialog
    Filter = 'File ALL|*.*|Text File|*.txt|Intel HEX|*.hex|Intel HEX AVR|*.rom|BASIC|*.bas|Binary|*.bin|Listing File|*.lst'
  end
end
