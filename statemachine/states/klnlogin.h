#pragma once
// The login to the selected unit: the parent of CheckLogin, LoginOtherUser and LoginTempPwd, so
// every way the login ends leaves from here. It makes the store follow the unit's settings
// version.
#include "statemachine/tarnstate.h"

class KLN_Login : public TarnState
{
    Q_OBJECT

public:
    explicit KLN_Login(QState *parent);
    ~KLN_Login() override;

    // Installs the schema table of the settings version from the schema library held by
    // the parent DiscoverKLNs, and makes the version the schema type whatever the outcome.
    // False when the library is missing or has no table for the version; the table that
    // was installed then stays.
    // A missing library is logged as critical at once and shown on the status line when
    // the login is left.
    bool loadSchema(quint8 settingsVersion);

    static QString schemaLibMissingText();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    bool _schemaLibMissing = false;
};
