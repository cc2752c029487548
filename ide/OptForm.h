#pragma once
// The environment options dialog: edits the inspector's colours, the designer's grid and snap lines and the
// script styler's styles live, edits the three word lists, and writes "options.xml" when it closes.
#include "ide/OptionsXml.h"
#include "ide/ScriptMemo.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ColorBox.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TOption__Form : public TForm {
    QV_OBJECT(TOption__Form, TForm)
public:
    TOption__Form(TComponent *AOwner, IEnvironmentSettings *Env, TScriptMemoStyler *Styler, const QString &ExeDir);
    ~TOption__Form() override;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void WordTypeChange(TObject *Sender);
    void FontColorChange(TObject *Sender);
    void BackColorChange(TObject *Sender);
    void BoldClick(TObject *Sender);
    void ItalicClick(TObject *Sender);
    void UnderLineClick(TObject *Sender);
    void InspColorChange(TObject *Sender);
    void InspSelColorChange(TObject *Sender);
    void InspSelFrameColorChange(TObject *Sender);
    void GridStepKeyPress(TObject *Sender, QChar &Key);
    void GridStepChange(TObject *Sender);
    void GridColorChange(TObject *Sender);
    void DrawGridClick(TObject *Sender);
    void RestrictLinesClick(TObject *Sender);
    void RestrictLinesColorChange(TObject *Sender);
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void Button3Click(TObject *Sender);
    void Button4Click(TObject *Sender);
    void Button5Click(TObject *Sender);
    void Button6Click(TObject *Sender);

    // The style the "Редактор" page edits (WordType's item).
    TSynStyle *ChosenStyle() const;

    TPageControl *PageControl1 = nullptr;
    TBitBtn *BitBtn2 = nullptr;
    TColorBox *InspColor = nullptr, *InspSelColor = nullptr, *InspSelFrameColor = nullptr;
    TEdit *GridStep = nullptr;
    TColorBox *GridColor = nullptr, *RestrictLinesColor = nullptr;
    TCheckBox *DrawGrid = nullptr, *RestrictLines = nullptr;
    TComboBox *WordType = nullptr;
    TColorBox *FontColor = nullptr, *BackColor = nullptr;
    TCheckBox *Bold = nullptr, *Italic = nullptr, *UnderLine = nullptr;
    TScriptMemo *ScriptMemo1 = nullptr;
    TMemo *Memo1 = nullptr, *Memo2 = nullptr;
    TButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr,
            *Button6 = nullptr;
    TListBox *ListBox1 = nullptr;

private:
    void Build();
    QString FilePath(const char *Name) const;
    IEnvironmentSettings *FEnv;
    TScriptMemoStyler *FStyler;
    QString FExeDir;
    // Loading the controls from the live objects must not write back into them.
    bool FLoading = false;
};

// The lines of the editor's sample text.
QStringList OptionSampleLines();
