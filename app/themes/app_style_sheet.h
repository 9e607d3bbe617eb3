#pragma once
// The application's one style sheet, built from the form palette. Widgets take their look from it by
// objectName or by the "look" property:
//
//   page->setObjectName("JoinOrganizationPage");
//   setLook(page, "lightPageBlue");          // before the widget is first shown
//   setLook(label, "fieldLabel"); ... restyle(label);   // a property changed on a shown widget
//
// The rules live by screen family in style_sheet_<family>.cpp (see style_sheet_rules.h) and name palette
// colours as @name. Add a look there, never a setStyleSheet call in a page; a look that changes with state
// reads a property:
//
//   chip->setProperty("selected", on);  restyle(chip);   // QPushButton[look="categoryChip"][selected="true"]

#include <QString>

class QWidget;

QString appStyleSheet();
// The rules of the views the program can open with: the waiting page, sign-in and sign-up, the account type
// and organisation set-up, the dashboard and its side menu. The start applies only these (Qt resolves
// every widget's style against every rule, and parses them all first); MyApp applies appStyleSheet() once
// its first frame is on screen, before any other view can be reached.
QString firstViewsStyleSheet();

// Sets the property the style sheet's [look="..."] rules match.
void setLook(QWidget* widget, const char* look);
// Applies the style sheet again after a property it reads changed on a widget already shown.
void restyle(QWidget* widget);
