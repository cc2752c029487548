/*
 * Keeps a list of named project files, lets the user add, edit and delete entries, and starts one
 * of two programs on the selected one. Each entry is a "name=path" line in FConfList, and the list
 * box shows the names in the same order, so one index serves both and every change has to be made
 * to both. FormCreate makes the list, the first FormShow fills it from disk, each change writes it
 * back, and FormDestroy frees it. Buttons, keys and double clicks lead to the same private
 * methods.
 */
#include "confmanager/Main.h"

#include "confmanager/CEdit.h"
#include "controls/ExStdCtrls.h"
#include "platform/classes/PublishedMembers.h"
#include "platform/classes/StringList.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ShellApi.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/XPMan.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

QV_UNIT(Main)

namespace {
// Bare names: StartProgram puts the program folder before them, and the error texts show them as
// they are.
const QString kRunProgram = QStringLiteral("runvale");
const QString kDesignProgram = QStringLiteral("Mardelle");

// The name and the path of a line: before and after its first "=".
QString EntryName(const QString &Line) {
    // "Base=C:/a=b.xmd" gives the name "Base" and, in EntryPath, the path "C:/a=b.xmd". A line
    // without "=" gives an empty text for both.
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : Line.left(eq);
}
QString EntryPath(const QString &Line) {
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : Line.mid(eq + 1);
}

// The only parameter of a start: the path in double quotes, inner quotes doubled, so it stays one argument.
QString QuotedParameter(const QString &Path) {
    QString inner = Path;
    // A path a"b becomes "a""b" with the outer quotes added.
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Turns a failed start's result into a message; codes without a text of their own get the general
// one, so the result is not empty.
QString StartErrorText(Integer Result, const QString &ProgramName) {
    switch (Result) {
    case 0:
        return QStringLiteral("The operating system is out of memory or resources");
    case SE_ERR_FNF:
        return QStringLiteral("Файл %1 не найден").arg(ProgramName);
    case SE_ERR_PNF:
        return QStringLiteral("Путь до %1 не найден").arg(ProgramName);
    case SE_ERR_ACCESSDENIED:
        return QStringLiteral("Невозможно получить доступ к файлу %1").arg(ProgramName);
    case SE_ERR_BADFORMAT:
        return QStringLiteral("Exe файл не является файлом Win32");
    default:
        return QStringLiteral("Неудачная попытка запуска");
    }
}

// The names must match those in FormText, both for the controls and for the handlers its On...
// lines refer to.
void PublishForm1() {
    PublishField<&TForm1::ListBox1>("ListBox1");
    PublishField<&TForm1::Panel1>("Panel1");
    PublishField<&TForm1::BitBtn1>("BitBtn1");
    PublishField<&TForm1::BitBtn2>("BitBtn2");
    PublishField<&TForm1::BitBtn4>("BitBtn4");
    PublishField<&TForm1::BitBtn5>("BitBtn5");
    PublishField<&TForm1::BitBtn3>("BitBtn3");
    PublishField<&TForm1::XPManifest1>("XPManifest1");
    PublishMethod<&TForm1::FormCreate>("FormCreate");
    PublishMethod<&TForm1::FormShow>("FormShow");
    PublishMethod<&TForm1::FormDestroy>("FormDestroy");
    PublishMethod<&TForm1::BitBtn1Click>("BitBtn1Click");
    PublishMethod<&TForm1::BitBtn2Click>("BitBtn2Click");
    PublishMethod<&TForm1::BitBtn4Click>("BitBtn4Click");
    PublishMethod<&TForm1::BitBtn3Click>("BitBtn3Click");
    PublishMethod<&TForm1::BitBtn5Click>("BitBtn5Click");
    PublishMethod<&TForm1::ListBox1DblClick>("ListBox1DblClick");
    PublishMethod<&TForm1::ListBox1KeyDown>("ListBox1KeyDown");
}
} // namespace

// Has to run before the first form is built from its text. The static makes later calls do
// nothing. The members of TForm2 are not published here but in its constructor.
void RegisterConfManagerClasses() {
    static const bool done = [] {
        RegisterClasses({TForm1::ClassInfo(), TForm2::ClassInfo(), TListBox::ClassInfo(), TPanel::ClassInfo(),
                         TBitBtn::ClassInfo(), TXPManifest::ClassInfo(), TLabel::ClassInfo(), TEdit::ClassInfo(),
                         TButtonEdit::ClassInfo(), TGroupBox::ClassInfo(), TOpenDialog::ClassInfo()});
        PublishForm1();
        TCustomForm::RegisterFormResource(TForm1::ClassInfo(), TForm1::FormText());
        TCustomForm::RegisterFormResource(TForm2::ClassInfo(), TForm2::FormText());
        return true;
    }();
    (void)done;
}

const QString &TForm1::FormText() {
    static const QString text = QStringLiteral(R"(object Form1: TForm1
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Менеджер'
  ClientHeight = 173
  ClientWidth = 445
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object ListBox1: TListBox
    Left = 4
    Top = 4
    Width = 289
    Height = 165
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'Arial'
    Font.Style = []
    ItemHeight = 16
    ParentFont = False
    TabOrder = 0
    OnDblClick = ListBox1DblClick
    OnKeyDown = ListBox1KeyDown
  end
  object Panel1: TPanel
    Left = 299
    Top = 4
    Width = 142
    Height = 165
    BevelOuter = bvLowered
    TabOrder = 1
    object BitBtn1: TBitBtn
      Left = 4
      Top = 8
      Width = 133
      Height = 25
      Caption = 'Добавить'
      TabOrder = 0
      OnClick = BitBtn1Click
    end
    object BitBtn2: TBitBtn
      Left = 4
      Top = 39
      Width = 133
      Height = 25
      Caption = 'Редактировать'
      TabOrder = 1
      OnClick = BitBtn2Click
    end
    object BitBtn4: TBitBtn
      Left = 4
      Top = 70
      Width = 133
      Height = 25
      Caption = 'Удалить'
      TabOrder = 2
      OnClick = BitBtn4Click
    end
    object BitBtn5: TBitBtn
      Left = 4
      Top = 101
      Width = 133
      Height = 25
      Caption = 'Конфигуратор'
      TabOrder = 3
      OnClick = BitBtn5Click
    end
    object BitBtn3: TBitBtn
      Left = 4
      Top = 132
      Width = 133
      Height = 25
      Caption = 'Запустить'
      TabOrder = 4
      OnClick = BitBtn3Click
    end
  end
  object XPManifest1: TXPManifest
    Left = 8
    Top = 8
  end
end
)");
    return text;
}

TForm1::TForm1(TComponent *AOwner) : TForm(AOwner) {}

// Both paths are set together, so the list file moves with the folder: "C:/app" gives "C:/app/"
// and "C:/app/ConfList.ini". The slash at the end is needed because file names are simply
// appended.
void TForm1::SetExeDir(const QString &Dir) {
    FExeDir = Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/');
    FConfListPath = FExeDir + QStringLiteral("ConfList.ini");
}

void TForm1::FormCreate(TObject *) {
    SetExeDir(QFileInfo(Application->ExeName()).absolutePath());
    // Owned by this form and freed in FormDestroy; the methods that change or start entries use it
    // without a null test, so they need this handler to have run.
    FConfList = new TStringList();
}

void TForm1::FormShow(TObject *) {
    // The file is read once, at the first show.
    if (FConfListRead)
        return;
    // Set before the file is looked for, so a missing file is not tried again at a later show. The
    // list then stays empty until the first save writes the file.
    FConfListRead = true;
    if (!QFileInfo::exists(FConfListPath))
        return;
    FConfList->LoadFromFile(FConfListPath);
    // A line without "=" still gets a row, with an empty name; skipping it would shift the rows
    // after it away from their lines.
    for (Integer i = 0; i < FConfList->Count(); ++i)
        ListBox1->Items()->Add(EntryName(FConfList->Strings(i)));
    if (ListBox1->Items()->Count() > 0)
        ListBox1->SetItemIndex(0);
}

void TForm1::FormDestroy(TObject *) {
    // The test covers a form whose FormCreate did not run, and the null afterwards makes a second
    // call harmless.
    if (FConfList) {
        FConfList->Clear();
        delete FConfList;
        FConfList = nullptr;
    }
}

void TForm1::BitBtn1Click(TObject *) { AddConfiguration(); }
void TForm1::BitBtn2Click(TObject *) { EditConfiguration(); }
void TForm1::BitBtn4Click(TObject *) { DeleteConfiguration(); }
void TForm1::BitBtn3Click(TObject *) { RunConfiguration(); }
void TForm1::BitBtn5Click(TObject *) { DesignConfiguration(); }
void TForm1::ListBox1DblClick(TObject *) { RunConfiguration(); }

// Enter starts, Delete removes and F4 edits the selected entry. Key is left as it is, so it is not
// marked as used up.
void TForm1::ListBox1KeyDown(TObject *, Word &Key, TShiftState) {
    switch (Key) {
    case VK_RETURN:
        RunConfiguration();
        break;
    case VK_DELETE:
        DeleteConfiguration();
        break;
    case VK_F4:
        EditConfiguration();
        break;
    default:
        break;
    }
}

// Name and Path change only when the dialog closes with mrOk, by which time its FormCloseQuery has
// accepted them; after a cancel the caller's texts are as before.
bool TForm1::RunEntryDialog(QString &Name, QString &Path) {
    auto *dialog = Construct<TForm2>(static_cast<TComponent *>(this));
    bool ok = false;
    try {
        dialog->Edit1->SetText(Name);
        dialog->ButtonEdit1->SetText(Path);
        if (dialog->ShowModal() == mrOk) {
            Name = dialog->Edit1->Text().trimmed();
            Path = dialog->ButtonEdit1->Text().trimmed();
            ok = true;
        }
    } catch (...) {
        // Frees the dialog on the way out of an exception as well, then lets the exception go on.
        dialog->Free();
        throw;
    }
    dialog->Free();
    return ok;
}

void TForm1::AddConfiguration() {
    QString name, path;
    if (!RunEntryDialog(name, path))
        return;
    // Line and name both go to the end, which keeps the two lists in step; the new entry's index
    // is therefore Count - 1.
    FConfList->Add(name + QLatin1Char('=') + path);
    ListBox1->Items()->Add(name);
    ListBox1->SetItemIndex(ListBox1->Items()->Count() - 1);
    SaveConfList();
}

void TForm1::EditConfiguration() {
    const Integer i = ListBox1->ItemIndex();
    // The index is -1 when nothing is selected, and then there is nothing to edit. Deleting,
    // running and designing begin with the same test.
    if (i < 0 || i >= FConfList->Count())
        return;
    QString name = EntryName(FConfList->Strings(i));
    QString path = EntryPath(FConfList->Strings(i));
    if (!RunEntryDialog(name, path))
        return;
    // Line and name are replaced in place, so the entry keeps its position; the selection is then
    // set to it again.
    FConfList->Put(i, name + QLatin1Char('=') + path);
    ListBox1->Items()->Put(i, name);
    ListBox1->SetItemIndex(i);
    SaveConfList();
}

void TForm1::DeleteConfiguration() {
    const Integer i = ListBox1->ItemIndex();
    if (i < 0 || i >= FConfList->Count())
        return;
    // Any answer but Yes leaves both lists and the file untouched.
    if (Application->MessageBox(QStringLiteral("Удалить выбранную запись?"), QStringLiteral("Удаление"),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    FConfList->Delete(i);
    ListBox1->Items()->Delete(i);
    // Nothing stays selected, so pressing Delete again does not remove the next entry: the index
    // test above ends the call until a row is chosen.
    ListBox1->SetItemIndex(-1);
    SaveConfList();
}

// Writes the whole list after each change, so nothing is left to save when the window closes.
void TForm1::SaveConfList() { FConfList->SaveToFile(FConfListPath); }

// Plain joining works because FExeDir ends in "/". The path is quoted so that one with blanks
// reaches the program as a single argument.
Integer TForm1::StartProgram(const QString &ProgramName, const QString &ProjectPath) {
    return StartProgramFile(FExeDir + ProgramName, QuotedParameter(ProjectPath), FExeDir);
}

void TForm1::RunConfiguration() {
    const Integer i = ListBox1->ItemIndex();
    if (i < 0 || i >= FConfList->Count())
        return;
    const Integer result = StartProgram(kRunProgram, EntryPath(FConfList->Strings(i)));
    // A start that worked closes the manager. A lower result raises an exception with the matching
    // text instead, and the window stays open for another try.
    if (result >= 32) {
        Close();
        return;
    }
    throw Exception(StartErrorText(result, kRunProgram));
}

void TForm1::DesignConfiguration() {
    const Integer i = ListBox1->ItemIndex();
    if (i < 0 || i >= FConfList->Count())
        return;
    // Unlike RunConfiguration, this raises no exception on a low result.
    const Integer result = StartProgram(kDesignProgram, EntryPath(FConfList->Strings(i)));
    // The designer's start is not examined: Setholm closes all the same, and only says so on stderr.
    if (result < 32)
        std::fprintf(stderr, "Setholm: %s\n", StartErrorText(result, kDesignProgram).toLocal8Bit().constData());
    Close();
}

QV_CLASS_IMPL(TForm1)
