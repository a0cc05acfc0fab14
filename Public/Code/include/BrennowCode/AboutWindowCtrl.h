#pragma once

// The about box: product name, version line, the company text, links to the
// home page and the product overview, and the copyright line. Texts come from
// the string table "AboutWindowCtrl", values from the information property
// list; a missing value leaves its field empty, and a link without an address
// opens nothing. GUI thread.

#include <QDialog>

class HXUrlLabel;
class QLabel;

class AboutWindowCtrl : public QDialog
{
    Q_OBJECT
public:
    explicit AboutWindowCtrl(QWidget* parent = nullptr);

    QLabel* displayBrand() const { return displayBrand_; }
    QLabel* displayName() const { return displayName_; }
    QLabel* displayVersion() const { return displayVersion_; }
    QLabel* companyInfo() const { return companyInfo_; }
    QLabel* copyright() const { return copyright_; }
    HXUrlLabel* homePage() const { return homePage_; }
    HXUrlLabel* productPage() const { return productPage_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* _lblWindowTitle = nullptr;
    QLabel* displayBrand_ = nullptr;
    QLabel* displayName_ = nullptr;
    QLabel* displayVersion_ = nullptr;
    QLabel* companyInfo_ = nullptr;
    QLabel* learnMore_ = nullptr;
    HXUrlLabel* homePage_ = nullptr;
    HXUrlLabel* productPage_ = nullptr;
    QLabel* copyright_ = nullptr;
};
