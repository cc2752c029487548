#pragma once
// Setholm's window: the list of named project files kept in "ConfList.ini" beside the program, and the start of the
// engine or the designer on the selected one.
#include "platform/vcl/Forms.h"

class TListBox;
class TPanel;
class TBitBtn;
class TXPManifest;
class TStringList;

class TForm1 : public TForm {
    QV_OBJECT(TForm1, TForm)
public:
    explicit TForm1(TComponent *AOwner);

    TListBox *ListBox1 = nullptr;
    TPanel *Panel1 = nullptr;
    TBitBtn *BitBtn1 = nullptr;
    TBitBtn *BitBtn2 = nullptr;
    TBitBtn *BitBtn4 = nullptr;
    TBitBtn *BitBtn5 = nullptr;
    TBitBtn *BitBtn3 = nullptr;
    TXPManifest *XPManifest1 = nullptr;

    // The program folder the list file and the started programs live in; "/" at the end. Set from the
    // executable's folder when the window is made; a test may point it elsewhere before the window is shown.
    const QString &ExeDir() const { return FExeDir; }
    void SetExeDir(const QString &Dir);
    const QString &ConfListPath() const { return FConfListPath; }
    TStringList *ConfList() const { return FConfList; }

    // Published handlers.
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);
    void BitBtn1Click(TObject *Sender);
    void BitBtn2Click(TObject *Sender);
    void BitBtn4Click(TObject *Sender);
    void BitBtn3Click(TObject *Sender);
    void BitBtn5Click(TObject *Sender);
    void ListBox1DblClick(TObject *Sender);
    void ListBox1KeyDown(TObject *Sender, Word &Key, TShiftState Shift);

    static const QString &FormText();

private:
    void AddConfiguration();
    void EditConfiguration();
    void DeleteConfiguration();
    void RunConfiguration();
    void DesignConfiguration();
    // Runs the entry dialog with the given texts; true and the trimmed texts when it closed with "Сохранить".
    bool RunEntryDialog(QString &Name, QString &Path);
    void SaveConfList();
    Integer StartProgram(const QString &ProgramName, const QString &ProjectPath);

    TStringList *FConfList = nullptr;
    QString FConfListPath;
    QString FExeDir;
    bool FConfListRead = false;
};

// The classes Setholm's form texts name, registered for reading them.
void RegisterConfManagerClasses();
