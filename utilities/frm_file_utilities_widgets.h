#pragma once
// Small widget helpers shared by the File Utilities window's source files
// (frm_file_utilities*.cpp); not for use elsewhere.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <string>
#include <utility>

namespace utilities::fu_widgets {

inline constexpr int kTwip = 15;  // twips per pixel

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string s8(const QString& s) {
    return s.toStdString();
}

// The list boxes show LF; the tools take CR LF or LF alike.
inline QString listToBox(const std::string& list) {
    QString t = q(list);
    t.replace("\r\n", "\n");
    return t;
}
inline std::string boxToList(const QPlainTextEdit* box) {
    std::string t = s8(box->toPlainText());
    std::string out;
    for (char c : t) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

inline QLineEdit* lockedBox(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

template <class W, class... A>
W* named(const QString& name, A&&... args) {
    auto* w = new W(std::forward<A>(args)...);
    w->setObjectName(name);
    return w;
}

}  // namespace utilities::fu_widgets
