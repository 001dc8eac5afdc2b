#pragma once
#include "core/app/branding.h"

#include <QDialog>
#include <QIcon>

class QLabel;
class QPushButton;

namespace durivo {

// The About box: icon, title, version, rights line, a legal paragraph, "Visit Homepage" and "Close".
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    TAboutForm(const TBranding& branding, const QIcon& icon, const QString& programFolder,
               QWidget* parent = nullptr);

    // "Copyright (C) <year> <rights holder>. All rights reserved."
    static QString RightsLine(int year, const QString& copyright);

    QLabel* TitleLabel() const { return FTitleLabel; }
    QLabel* VersionLabel() const { return FVersionLabel; }
    QLabel* RightsLabel() const { return FRightsLabel; }
    QPushButton* HomePageBtn() const { return FHomePageBtn; }

    void HomePageBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString FHomePageLink;
    QString FProgramFolder;
    QString FCopyright;
    QLabel* FTitleLabel;
    QLabel* FVersionLabel;
    QLabel* FRightsLabel;
    QPushButton* FHomePageBtn;
};

} // namespace durivo
