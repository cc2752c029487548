/*
 * Puts a live script editor on a shown form, styled with the script defaults, and answers dialogs
 * without a user by recording each request in Boxes and returning its default result. Tests act on
 * Memo, then read its text, caret or a rendered image, where client coordinates need ClientOffset
 * added.
 */
#pragma once
// A code editor control on a shown form, with the designer's script styler.
#include "ide/ScriptMemo.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

struct MemoOnForm : ::testing::Test {
    TForm *Form = nullptr;
    TScriptMemo *Memo = nullptr;
    TScriptMemoStyler *Styler = nullptr;
    std::vector<TDialogRequest> Boxes;
    TDialogAnswerHook OldHook;

    void SetUp() override {
        OldHook = SetDialogAnswerHook([this](TDialogRequest &r) {
            Boxes.push_back(r);
            return r.DefaultResult;
        });
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 640, 480);
        Styler = new TScriptMemoStyler(Form);
        Styler->ApplyScriptDefaults();
        Memo = new TScriptMemo(Form);
        Memo->SetParent(Form);
        Memo->SetBounds(0, 0, 600, 400);
        Memo->SetStyler(Styler);
        Form->Show();
        QApplication::processEvents();
        Form->SetActiveControl(Memo);
        QApplication::processEvents();
    }
    void TearDown() override {
        QApplication::processEvents();
        // The form owns Memo and Styler, so this frees them too. The hook is restored last because
        // its lambda holds this fixture.
        delete Form;
        QApplication::processEvents();
        SetDialogAnswerHook(OldHook);
    }
    void Key(Word K, TShiftState S = TShiftState()) { Memo->KeyDown(K, S); }
    void Type(const QString &Text) {
        for (QChar c : Text) {
            QChar k = c;
            Memo->KeyPress(k);
        }
    }
    QString L(int I) const { return Memo->Lines()->Get(I); }
    int Count() const { return Memo->Lines()->Count(); }
    TPoint Caret() const { return Memo->GetCaretPos(); }
    QImage Render() { return Memo->Handle()->grab().toImage(); }
    // Client (0, 0) inside the rendered window image.
    QPoint ClientOffset() const {
        const QWidget *w = Memo->HandleIfAllocated();
        return Memo->ClientOriginQ() - w->mapToGlobal(QPoint(0, 0));
    }
};

// Drops the alpha byte so that pixels compare with plain 0xRRGGBB literals: opaque red 0xFFFF0000
// becomes 0xFF0000.
inline QRgb Rgb(const QImage &Img, int X, int Y) { return Img.pixel(X, Y) & 0xFFFFFF; }
