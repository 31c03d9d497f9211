<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
    <context>
        <name>TarnMainWindow</name>
        <message>
            <source>Tarn tool</source>
            <translation>Tarn-Werkzeug</translation>
        </message>
        <message>
            <source>Debug buttons</source>
            <translation>Debug-Schaltflächen</translation>
        </message>
        <message>
            <source>Open Url</source>
            <translation>URL öffnen</translation>
        </message>
        <message>
            <source>Stop Broadcast</source>
            <translation>Broadcast stoppen</translation>
        </message>
        <message>
            <source>Print Nw Interfaces</source>
            <translation>Netzwerkadapter ausgeben</translation>
        </message>
        <message>
            <source>Start Broadcast</source>
            <translation>Broadcast starten</translation>
        </message>
        <message>
            <source>ZEP Updates</source>
            <translation>ZEP-Aktualisierungen</translation>
        </message>
        <message>
            <source>Generate Update *.bat bestanden</source>
            <translation>Update-*.bat-Dateien erzeugen</translation>
        </message>
        <message>
            <source>about:blank</source>
            <translation>about:blank</translation>
        </message>
        <message>
            <source>Info</source>
            <translation>Info</translation>
        </message>
        <message>
            <source>Location:</source>
            <translation>Standort:</translation>
        </message>
        <message>
            <source>Type:</source>
            <translation>Typ:</translation>
        </message>
        <message>
            <source>Serial nr:</source>
            <translation>Seriennr.:</translation>
        </message>
        <message>
            <source>IP address:</source>
            <translation>IP-Adresse:</translation>
        </message>
        <message>
            <source>Mac:</source>
            <translation>Mac:</translation>
        </message>
        <message>
            <source>Commands</source>
            <translation>Befehle</translation>
        </message>
        <message>
            <source>Alarm</source>
            <translation>Alarm</translation>
        </message>
        <message>
            <source>Database</source>
            <translation>Datenbank</translation>
        </message>
        <message>
            <source>Refresh IP</source>
            <translation>IP erneuern</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Aktualisieren</translation>
        </message>
        <message>
            <source>Restart</source>
            <translation>Neu starten</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Datei</translation>
        </message>
        <message>
            <source>Configuration</source>
            <translation>Konfiguration</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Hilfe</translation>
        </message>
        <message>
            <source>New settings file</source>
            <translation>Neue Einstellungsdatei</translation>
        </message>
        <message>
            <source>Open settings file</source>
            <translation>Einstellungsdatei öffnen</translation>
        </message>
        <message>
            <source>Export Settings</source>
            <translation>Einstellungen exportieren</translation>
        </message>
        <message>
            <source>Import Settings</source>
            <translation>Einstellungen importieren</translation>
        </message>
        <message>
            <source>Simulate crash</source>
            <translation>Absturz simulieren</translation>
        </message>
        <message>
            <source>Exit</source>
            <translation>Beenden</translation>
        </message>
        <message>
            <source>Network interface</source>
            <translation>Netzwerkadapter</translation>
        </message>
        <message>
            <source>Check for new online versions</source>
            <translation>Online nach neuen Versionen suchen</translation>
        </message>
        <message>
            <source>Open log file</source>
            <translation>Protokolldatei öffnen</translation>
        </message>
        <message>
            <source>Data dir</source>
            <translation>Datenordner</translation>
        </message>
        <message>
            <source>About Tarn</source>
            <translation>Über Tarn</translation>
        </message>
        <message>
            <source>Debug server</source>
            <translation>Debug-Server</translation>
        </message>
        <message>
            <source>Language</source>
            <translation>Sprache</translation>
        </message>
        <message>
            <source>Start</source>
            <translation>Starten</translation>
        </message>
    </context>
    <context>
        <name>Translations</name>
        <message>
            <source>_txt_id_lng_en</source>
            <translation>Englisch</translation>
        </message>
        <message>
            <source>_txt_id_lng_nl</source>
            <translation>Niederländisch</translation>
        </message>
        <message>
            <source>_txt_id_lng_de</source>
            <translation>Deutsch</translation>
        </message>
        <message>
            <source>_txt_id_lng_en</source>
            <comment>English</comment>
            <translation>Englisch</translation>
        </message>
        <message>
            <source>_txt_id_lng_nl</source>
            <comment>Dutch</comment>
            <translation>Niederländisch</translation>
        </message>
        <message>
            <source>_txt_id_lng_de</source>
            <comment>German</comment>
            <translation>Deutsch</translation>
        </message>
    </context>
    <context>
        <name>WebViewTranslations</name>
        <message>
            <source>_txt_id_io_in_contact</source>
            <comment>Input - digital contact</comment>
            <translation>Eingang - digitaler Kontakt</translation>
        </message>
        <message>
            <source>_txt_id_io_in_dig_contact_volt</source>
            <comment>Input - digital voltage 5-24V</comment>
            <translation>Eingang - digitale Spannung 5-24V</translation>
        </message>
        <message>
            <source>_txt_id_io_in_analog_volt</source>
            <comment>Input - analog 0-10 V</comment>
            <translation>Eingang - analog 0-10 V</translation>
        </message>
        <message>
            <source>_txt_id_io_in_analog_current</source>
            <comment>Input - analog 4-20 mA</comment>
            <translation>Eingang - analog 4-20 mA</translation>
        </message>
        <message>
            <source>_txt_id_io_in_pt100_2w</source>
            <comment>Input - PT100 2 wire</comment>
            <translation>Eingang - PT100 2-Leiter</translation>
        </message>
        <message>
            <source>_txt_id_io_in_pt100_3w_measure</source>
            <comment>Input - PT100 3 input wire</comment>
            <translation>Eingang - PT100 3-Leiter</translation>
        </message>
        <message>
            <source>_txt_id_io_in_pt100_3w_input</source>
            <comment>Input - PT100 3 input wire</comment>
            <translation>Eingang - PT100 3-Leiter</translation>
        </message>
        <message>
            <source>_txt_id_io_out_oc</source>
            <comment>Output - open collector</comment>
            <translation>Ausgang - Open Collector</translation>
        </message>
        <message>
            <source>_txt_id_io_rel_out</source>
            <comment>Output - relay</comment>
            <translation>Ausgang - Relais</translation>
        </message>
        <message>
            <source>_txt_id_io_normal_closed</source>
            <comment>Normal closed (NC)</comment>
            <translation>Öffner (NC)</translation>
        </message>
        <message>
            <source>_txt_id_io_normal_open</source>
            <comment>Normal open (NO)</comment>
            <translation>Schließer (NO)</translation>
        </message>
        <message>
            <source>_txt_id_io_volt_normal_closed</source>
            <comment>Active</comment>
            <translation>Aktiv</translation>
        </message>
        <message>
            <source>_txt_id_io_volt_normal_open</source>
            <comment>Idle</comment>
            <translation>Ruhe</translation>
        </message>
        <message>
            <source>_txt_id_sierr_pwrfail</source>
            <comment>Power fail</comment>
            <translation>Netzausfall</translation>
        </message>
        <message>
            <source>_txt_id_sierr_ethfail</source>
            <comment>Ethernet fail</comment>
            <translation>Ethernet-Störung</translation>
        </message>
        <message>
            <source>_txt_id_sierr_gprsfail</source>
            <comment>GSM / GPRS connection fail</comment>
            <translation>Störung GSM- / GPRS-Verbindung</translation>
        </message>
        <message>
            <source>_txt_id_sierr_sim_fail</source>
            <comment>SIM fail</comment>
            <translation>SIM-Störung</translation>
        </message>
        <message>
            <source>_txt_id_sierr_pin_fail</source>
            <comment>PIN fail</comment>
            <translation>PIN-Störung</translation>
        </message>
        <message>
            <source>_txt_id_sierr_puk_fail</source>
            <comment>PUK fail</comment>
            <translation>PUK-Störung</translation>
        </message>
        <message>
            <source>_txt_id_sierr_smsc_fail</source>
            <comment>SMS Centre fail</comment>
            <translation>Störung SMS-Zentrale</translation>
        </message>
        <message>
            <source>_txt_id_sierr_noantlvl_fail</source>
            <comment>No antenna level</comment>
            <translation>Kein Antennenpegel</translation>
        </message>
        <message>
            <source>_txt_id_sierr_srvunr_fail</source>
            <comment>Server connection fail</comment>
            <translation>Störung Serververbindung</translation>
        </message>
        <message>
            <source>_txt_id_sierr_inpovl_fail</source>
            <comment>Input overload</comment>
            <translation>Eingang überlastet</translation>
        </message>
        <message>
            <source>_txt_id_sierr_nonrscpld_fail</source>
            <comment>No telephone numbers coupled</comment>
            <translation>Keine Telefonnummern zugeordnet</translation>
        </message>
        <message>
            <source>_txt_id_sierr_new_sw</source>
            <comment>New software available</comment>
            <translation>Neue Software verfügbar</translation>
        </message>
        <message>
            <source>_txt_id_sierr_ethfail_help</source>
            <comment>Connection problems via ethernet (this message only via GPRS).</comment>
            <translation>Verbindungsprobleme über Ethernet (diese Meldung nur über GPRS).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_gprsfail_help</source>
            <comment>Connection problems mobile network (this message only via ethernet).</comment>
            <translation>Verbindungsprobleme Mobilfunknetz (diese Meldung nur über Ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_sim_fail_help</source>
            <comment>Problems with the SIM card (this message only via ethernet)</comment>
            <translation>Probleme mit der SIM-Karte (diese Meldung nur über Ethernet)</translation>
        </message>
        <message>
            <source>_txt_id_sierr_pin_fail_help</source>
            <comment>Wrong PIN code on the SIM card (this message only via ethernet).</comment>
            <translation>Falscher PIN-Code auf der SIM-Karte (diese Meldung nur über Ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_puk_fail_help</source>
            <comment>PUK code required (this message only via ethernet).</comment>
            <translation>PUK-Code erforderlich (diese Meldung nur über Ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_smsc_fail_help</source>
            <comment>Faulty service center number on the SIM card. This is needed for sending text messages (this message only via ethernet).</comment>
            <translation>Falsche Nummer der SMS-Zentrale auf der SIM-Karte. Diese wird zum Senden von SMS benötigt (diese Meldung nur über Ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_noantlvl_fail_help</source>
            <comment>Mobile antenna signal is not strong enough (this message only via ethernet).</comment>
            <translation>Das Signal der Mobilfunkantenne ist nicht stark genug (diese Meldung nur über Ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_srvunr_fail_help</source>
            <comment>The server is not available (this message only via GPRS).</comment>
            <translation>Der Server ist nicht erreichbar (diese Meldung nur über GPRS).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_inpovl_fail_help</source>
            <comment>The input is not set correctly.</comment>
            <translation>Der Eingang ist nicht richtig eingestellt.</translation>
        </message>
        <message>
            <source>_txt_id_sierr_nonrscpld_fail_help</source>
            <comment>The call lists are empty. There can not be texted (this message is sent only to the connected server and displayed in this program)</comment>
            <translation>Die Ruflisten sind leer. Es kann keine SMS gesendet werden (diese Meldung wird nur an den verbundenen Server gesendet und in diesem Programm angezeigt)</translation>
        </message>
        <message>
            <source>_txt_id_sierr_new_sw_help</source>
            <comment>The detector can be updated with new firmware.</comment>
            <translation>Der Melder kann mit neuer Firmware aktualisiert werden.</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_1200</source>
            <comment>1200 baud</comment>
            <translation>1200 Baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_2400</source>
            <comment>2400 baud</comment>
            <translation>2400 Baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_4800</source>
            <comment>4800 baud</comment>
            <translation>4800 Baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_9600</source>
            <comment>9600 baud</comment>
            <translation>9600 Baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_14400</source>
            <comment>14400 baud</comment>
            <translation>14400 Baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_19200</source>
            <comment>19200 baud</comment>
            <translation>19200 Baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_38400</source>
            <comment>38400 baud</comment>
            <translation>38400 Baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_57600</source>
            <comment>57600 baud</comment>
            <translation>57600 Baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_115200</source>
            <comment>115200 baud</comment>
            <translation>115200 Baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_par_8n1</source>
            <comment>8N1 - 8 bits, no parity, 1 stop bit</comment>
            <translation>8N1 - 8 Bit, keine Parität, 1 Stoppbit</translation>
        </message>
        <message>
            <source>_txt_id_rs232_par_7e1</source>
            <comment>7E1 - 7 bits, even parity, 1 stop bit</comment>
            <translation>7E1 - 7 Bit, gerade Parität, 1 Stoppbit</translation>
        </message>
        <message>
            <source>_txt_id_rs232_par_7o1</source>
            <comment>7O1 - 7 bits, odd parity, 1 stop bit</comment>
            <translation>7O1 - 7 Bit, ungerade Parität, 1 Stoppbit</translation>
        </message>
        <message>
            <source>_txt_id_rs232_par_7n1</source>
            <comment>7N1 - 7 bits, no parity, 1 stop bit</comment>
            <translation>7N1 - 7 Bit, keine Parität, 1 Stoppbit</translation>
        </message>
        <message>
            <source>_txt_id_mod_ctp_transparent</source>
            <comment>Transparent</comment>
            <translation>Transparent</translation>
        </message>
        <message>
            <source>_txt_id_mod_ctp_autologon</source>
            <comment>Auto logon</comment>
            <translation>Automatische Anmeldung</translation>
        </message>
        <message>
            <source>_txt_id_mod_ctp_contact_only</source>
            <comment>Contact only</comment>
            <translation>Nur Kontakt</translation>
        </message>
        <message>
            <source>_txt_id_io_puls_mode_1</source>
            <comment>Minimum pulse width 1.2 ms</comment>
            <translation>Minimale Impulsbreite 1.2 ms</translation>
        </message>
        <message>
            <source>_txt_id_io_puls_mode_2</source>
            <comment>Minimum pulse width 20 ms</comment>
            <translation>Minimale Impulsbreite 20 ms</translation>
        </message>
        <message>
            <source>_txt_id_io_puls_mode_3</source>
            <comment>Minimum pulse width 100 ms</comment>
            <translation>Minimale Impulsbreite 100 ms</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act</source>
            <comment>Alarm text</comment>
            <translation>Alarmtext</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act_alert</source>
            <comment>Text can be up to 15 characters long</comment>
            <translation>Der Text darf höchstens 15 Zeichen lang sein</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act_info</source>
            <comment>Text in alarm message, it is eg shown in SMS messages. Up to 15 characters.</comment>
            <translation>Text in der Alarmmeldung, z.B. in SMS-Nachrichten angezeigt. Höchstens 15 Zeichen.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act_ph</source>
            <comment>Alarm</comment>
            <translation>Alarm</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_idle</source>
            <comment>Recovery text</comment>
            <translation>Entwarnungstext</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_idle_info</source>
            <comment>Text at recover of the alarm, it is eg shown in SMS messages. Up to 15 characters.</comment>
            <translation>Text bei Entwarnung des Alarms, z.B. in SMS-Nachrichten angezeigt. Höchstens 15 Zeichen.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_idle_ph</source>
            <comment>Recovered</comment>
            <translation>Entwarnung</translation>
        </message>
        <message>
            <source>_txt_id_sysset_au</source>
            <comment>Automatic update</comment>
            <translation>Automatische Aktualisierung</translation>
        </message>
        <message>
            <source>_txt_id_sysset_au_info</source>
            <comment>Install new firmware automatically when it is available.</comment>
            <translation>Neue Firmware automatisch installieren, sobald sie verfügbar ist.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto</source>
            <comment>Reconnect timeout</comment>
            <translation>Zeitlimit Neuverbindung</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto_alert</source>
            <comment>Invalid timeout (minimum 0 to 900)</comment>
            <translation>Ungültiges Zeitlimit (mindestens 0 bis 900)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto_info</source>
            <comment>Time after which a lost connection is set up again (0-900 min.).</comment>
            <translation>Zeit, nach der eine unterbrochene Verbindung neu aufgebaut wird (0-900 Min.).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto_nedt</source>
            <comment>{{reconnectTimeout}} min.</comment>
            <translation>{{reconnectTimeout}} Min.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto_ph</source>
            <comment>0</comment>
            <translation>0</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto</source>
            <comment>Data response timeout</comment>
            <translation>Zeitlimit Datenantwort</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto_alert</source>
            <comment>Invalid timeout (minimum 0 up to 5400)</comment>
            <translation>Ungültiges Zeitlimit (mindestens 0 bis 5400)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto_info</source>
            <comment>Time to wait for an answer to sent data (0-5400).</comment>
            <translation>Wartezeit auf eine Antwort auf gesendete Daten (0-5400).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto_nedt</source>
            <comment>{{dataRespTimeout}} min.</comment>
            <translation>{{dataRespTimeout}} Min.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto_ph</source>
            <comment>0</comment>
            <translation>0</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_language</source>
            <comment>Language</comment>
            <translation>Sprache</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato</source>
            <comment>IP inactivity timeout</comment>
            <translation>Zeitlimit IP-Inaktivität</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_alert</source>
            <comment>Invalid timeout (minimum 0 up to 1500)</comment>
            <translation>Ungültiges Zeitlimit (mindestens 0 bis 1500)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_edt</source>
            <comment>hour.</comment>
            <translation>Std.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_info</source>
            <comment>Time without IP traffic after which the connection is closed (0-1500 hours).</comment>
            <translation>Zeit ohne IP-Verkehr, nach der die Verbindung geschlossen wird (0-1500 Stunden).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_nedt</source>
            <comment>{{ipInactivityTimeout}} hour.</comment>
            <translation>{{ipInactivityTimeout}} Std.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_ph</source>
            <comment>0</comment>
            <translation>0</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm</source>
            <comment>Location name</comment>
            <translation>Standortname</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm_alert</source>
            <comment>Location name can be up to 40 characters long</comment>
            <translation>Der Standortname darf höchstens 40 Zeichen lang sein</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm_info</source>
            <comment>Name of the dialer or location, it will be shown in the alarm messages. Maximum 40 characters.</comment>
            <translation>Name des Wählgeräts oder Standorts, wird in den Alarmmeldungen angezeigt. Höchstens 40 Zeichen.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm_ph</source>
            <comment>Location</comment>
            <translation>Standort</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_act</source>
            <comment>Ethernet active</comment>
            <translation>Ethernet aktiv</translation>
        </message>
        <message>
            <source>_txt_id_system_subtitle</source>
            <comment>Communication</comment>
            <translation>Kommunikation</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_comm_extwan</source>
            <comment>External (WAN)</comment>
            <translation>Extern (WAN)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_comm_info</source>
            <comment>How does the unit communicate via ethernet?</comment>
            <translation>Wie kommuniziert das Gerät über Ethernet?</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_comm_intlan</source>
            <comment>Internal (LAN)</comment>
            <translation>Intern (LAN)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_dhcp</source>
            <comment>DHCP</comment>
            <translation>DHCP</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_dhcp_info</source>
            <comment>Obtain the network settings automatically from a DHCP server.</comment>
            <translation>Netzwerkeinstellungen automatisch von einem DHCP-Server beziehen.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_dns</source>
            <comment>DNS server</comment>
            <translation>DNS-Server</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_dns_info</source>
            <comment>Address of the name server.</comment>
            <translation>Adresse des Namensservers.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_gw</source>
            <comment>Gateway</comment>
            <translation>Gateway</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_gw_info</source>
            <comment>Address of the default gateway.</comment>
            <translation>Adresse des Standard-Gateways.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_info</source>
            <comment>Settings of the ethernet connection.</comment>
            <translation>Einstellungen der Ethernet-Verbindung.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_ip</source>
            <comment>IP address</comment>
            <translation>IP-Adresse</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_ip_info</source>
            <comment>IP address of the unit in the network.</comment>
            <translation>IP-Adresse des Geräts im Netzwerk.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_snm</source>
            <comment>Subnet mask</comment>
            <translation>Subnetzmaske</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_snm_info</source>
            <comment>Subnet mask of the network.</comment>
            <translation>Subnetzmaske des Netzwerks.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_fact_dflt_info</source>
            <comment>Return all settings of the unit to their factory values.</comment>
            <translation>Alle Einstellungen des Geräts auf die Werkseinstellungen zurücksetzen.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_fact_dflt_nm</source>
            <comment>Factory settings</comment>
            <translation>Werkseinstellungen</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_act</source>
            <comment>Mobile data active</comment>
            <translation>Mobile Daten aktiv</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn</source>
            <comment>APN</comment>
            <translation>APN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn_alert</source>
            <comment>Invalid APN, max 40 characters</comment>
            <translation>Ungültiger APN, höchstens 40 Zeichen</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn_info</source>
            <comment>Access point name of the mobile provider.</comment>
            <translation>Zugangspunktname des Mobilfunkanbieters.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn_ph</source>
            <comment>internet</comment>
            <translation>internet</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_disc_at_alrm</source>
            <comment>Disconnect at alarm</comment>
            <translation>Trennen bei Alarm</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_disc_at_alrm_info</source>
            <comment>Close the data connection while an alarm is reported.</comment>
            <translation>Die Datenverbindung schließen, während ein Alarm gemeldet wird.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_info</source>
            <comment>Settings of the mobile data connection.</comment>
            <translation>Einstellungen der mobilen Datenverbindung.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_pwd_alert</source>
            <comment>Invalid password, max 20 characters</comment>
            <translation>Ungültiges Passwort, höchstens 20 Zeichen</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_pwd_info</source>
            <comment>Password of the mobile data connection.</comment>
            <translation>Passwort der mobilen Datenverbindung.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_off_klr</source>
            <comment>Disabled, at modem config</comment>
            <translation>Deaktiviert, bei Modemkonfiguration</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_on_klr</source>
            <comment>Enabled, at modem config</comment>
            <translation>Aktiviert, bei Modemkonfiguration</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user</source>
            <comment>Username</comment>
            <translation>Benutzername</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user_alert</source>
            <comment>Invalid username, max 20 characters</comment>
            <translation>Ungültiger Benutzername, höchstens 20 Zeichen</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user_info</source>
            <comment>Username of the mobile data connection.</comment>
            <translation>Benutzername der mobilen Datenverbindung.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user_ph</source>
            <comment>username</comment>
            <translation>Benutzername</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_act</source>
            <comment>GSM active</comment>
            <translation>GSM aktiv</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_change_pin</source>
            <comment>Change PIN</comment>
            <translation>PIN ändern</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_info</source>
            <comment>Settings of the GSM connection.</comment>
            <translation>Einstellungen der GSM-Verbindung.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_newpin</source>
            <comment>New PIN</comment>
            <translation>Neue PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_newpin_info</source>
            <comment>Enter the new PIN code (4 digits).</comment>
            <translation>Geben Sie den neuen PIN-Code ein (4 Ziffern).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_newpin_ph</source>
            <comment>new PIN</comment>
            <translation>neue PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin</source>
            <comment>PIN</comment>
            <translation>PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_alert</source>
            <comment>PIN invalid</comment>
            <translation>PIN ungültig</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_info</source>
            <comment>PIN code of the SIM card.</comment>
            <translation>PIN-Code der SIM-Karte.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_ph</source>
            <comment>PIN</comment>
            <translation>PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_restart</source>
            <comment>The unit restarts to use the new PIN.</comment>
            <translation>Das Gerät startet neu, um die neue PIN zu verwenden.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_providercode</source>
            <comment>Provider code</comment>
            <translation>Anbietercode</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_providercode_alert</source>
            <comment>Invalid provider code, max 6 numbers</comment>
            <translation>Ungültiger Anbietercode, höchstens 6 Ziffern</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_providercode_info</source>
            <comment>Code of the mobile provider to use.</comment>
            <translation>Code des zu verwendenden Mobilfunkanbieters.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk</source>
            <comment>PUK</comment>
            <translation>PUK</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_alert</source>
            <comment>PUK invalid</comment>
            <translation>PUK ungültig</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_info</source>
            <comment>PUK code of the SIM card (8 digits).</comment>
            <translation>PUK-Code der SIM-Karte (8 Ziffern).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_needed</source>
            <comment>The SIM card is blocked, the PUK code is needed.</comment>
            <translation>Die SIM-Karte ist gesperrt, der PUK-Code wird benötigt.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_ph</source>
            <comment>PUK</comment>
            <translation>PUK</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_same_pin</source>
            <comment>The new PIN is the same as the current PIN.</comment>
            <translation>Die neue PIN ist gleich der aktuellen PIN.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_set_pin</source>
            <comment>Set PIN</comment>
            <translation>PIN einstellen</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_set_puk</source>
            <comment>Enter PUK</comment>
            <translation>PUK eingeben</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_sms</source>
            <comment>SMS</comment>
            <translation>SMS</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_sms_info</source>
            <comment>Send alarm messages by SMS.</comment>
            <translation>Alarmmeldungen per SMS senden.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_sms_info_klt</source>
            <comment>Send alarm messages by SMS to the call lists.</comment>
            <translation>Alarmmeldungen per SMS an die Ruflisten senden.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_input_delay</source>
            <comment>Input delay</comment>
            <translation>Eingangsverzögerung</translation>
        </message>
        <message>
            <source>_txt_id_sysset_mobile_phone</source>
            <comment>Mobile phone</comment>
            <translation>Mobiltelefon</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc</source>
            <comment>Periodic check</comment>
            <translation>Periodische Prüfung</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_alert</source>
            <comment>Pick an interval, between 1 and 24 hours</comment>
            <translation>Wählen Sie ein Intervall zwischen 1 und 24 Stunden</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_hours</source>
            <comment>{{num}} hours</comment>
            <translation>{{num}} Stunden</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_info</source>
            <comment>Send a report at a fixed interval to show that the unit works.</comment>
            <translation>In festem Intervall eine Meldung senden, die zeigt, dass das Gerät arbeitet.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_telnr</source>
            <comment>Telephone number</comment>
            <translation>Telefonnummer</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_telnr_info</source>
            <comment>Number that receives the periodic report.</comment>
            <translation>Nummer, das die periodische Meldung erhält.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text</source>
            <comment>Message text</comment>
            <translation>Meldungstext</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text_alert</source>
            <comment>Message text is required, max 48 characters</comment>
            <translation>Meldungstext ist erforderlich, höchstens 48 Zeichen</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text_default</source>
            <comment>{{num}} hours report</comment>
            <translation>{{num}}-Stunden-Meldung</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text_info</source>
            <comment>Text of the periodic report.</comment>
            <translation>Text der periodischen Meldung.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_time</source>
            <comment>Time</comment>
            <translation>Uhrzeit</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_time_alert</source>
            <comment>Enter a correct time, between 00:00 and 23:59</comment>
            <translation>Geben Sie eine gültige Uhrzeit zwischen 00:00 und 23:59 ein</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_time_info</source>
            <comment>Time of the first periodic report.</comment>
            <translation>Uhrzeit der ersten periodischen Meldung.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pr</source>
            <comment>Power recovery report</comment>
            <translation>Meldung Netzwiederkehr</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pr_info</source>
            <comment>Report when the mains power has returned.</comment>
            <translation>Melden, wenn die Netzspannung zurückgekehrt ist.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_ps</source>
            <comment>Power supply</comment>
            <translation>Stromversorgung</translation>
        </message>
        <message>
            <source>_txt_id_sysset_ps_info</source>
            <comment>How the unit is powered.</comment>
            <translation>Wie das Gerät versorgt wird.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt</source>
            <comment>Temperature unit</comment>
            <translation>Temperatureinheit</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt_c</source>
            <comment>Celsius</comment>
            <translation>Celsius</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt_f</source>
            <comment>Fahrenheit</comment>
            <translation>Fahrenheit</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt_info</source>
            <comment>Unit in which temperatures are shown.</comment>
            <translation>Einheit, in der Temperaturen angezeigt werden.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt_invalid</source>
            <comment>Invalid temperature unit</comment>
            <translation>Ungültige Temperatureinheit</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt_k</source>
            <comment>Kelvin</comment>
            <translation>Kelvin</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd</source>
            <comment>Password</comment>
            <translation>Passwort</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_alert</source>
            <comment>Invalid password, minimum 4 maximum 11 characters</comment>
            <translation>Ungültiges Passwort, mindestens 4 höchstens 11 Zeichen</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em</source>
            <comment>Email address</comment>
            <translation>E-Mail-Adresse</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em_alert</source>
            <comment>Invalid email address</comment>
            <translation>Ungültige E-Mail-Adresse</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em_info</source>
            <comment>Address that receives a temporary password when the password is forgotten.</comment>
            <translation>Adresse, die bei vergessenem Passwort ein vorläufiges Passwort erhält.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em_ph</source>
            <comment>name@example.com</comment>
            <translation>name@beispiel.de</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn</source>
            <comment>Telephone number</comment>
            <translation>Telefonnummer</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn_alert</source>
            <comment>Wrong number (should start with + followed by up to 15 numbers)</comment>
            <translation>Falsche Nummer (muss mit + beginnen, gefolgt von bis zu 15 Ziffern)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn_info</source>
            <comment>Number that receives a temporary password by SMS when the password is forgotten.</comment>
            <translation>Nummer, das bei vergessenem Passwort ein vorläufiges Passwort per SMS erhält.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn_ph</source>
            <comment>+31612345678</comment>
            <translation>+49151234567</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_info_1</source>
            <comment>Protect the settings of the unit with a password.</comment>
            <translation>Schützen Sie die Einstellungen des Geräts mit einem Passwort.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_info_2</source>
            <comment>Where can a temporary password be sent when the password is forgotten?</comment>
            <translation>Wohin kann ein vorläufiges Passwort gesendet werden, wenn das Passwort vergessen wurde?</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_ph</source>
            <comment>password</comment>
            <translation>Passwort</translation>
        </message>
        <message>
            <source>_txt_id_sysset_remote_conn</source>
            <comment>Remote connection</comment>
            <translation>Fernverbindung</translation>
        </message>
        <message>
            <source>_txt_id_sysset_remote_disabled_both</source>
            <comment>Ethernet and mobile data are both disabled: the unit cannot be reached remotely.</comment>
            <translation>Ethernet und mobile Daten sind beide deaktiviert: Das Gerät ist aus der Ferne nicht erreichbar.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_aa</source>
            <comment>Auto answer</comment>
            <translation>Automatische Annahme</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_aa_info</source>
            <comment>Answer incoming calls automatically.</comment>
            <translation>Eingehende Anrufe automatisch annehmen.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_br</source>
            <comment>Baud rate</comment>
            <translation>Baudrate</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_br_info</source>
            <comment>Speed of the serial port.</comment>
            <translation>Geschwindigkeit der seriellen Schnittstelle.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_dtr</source>
            <comment>DTR</comment>
            <translation>DTR</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_dtr_info</source>
            <comment>Use the DTR line of the serial port.</comment>
            <translation>Die DTR-Leitung der seriellen Schnittstelle verwenden.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_ech</source>
            <comment>Echo</comment>
            <translation>Echo</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_ech_info</source>
            <comment>Echo the received characters.</comment>
            <translation>Empfangene Zeichen zurücksenden.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_hs</source>
            <comment>Handshake</comment>
            <translation>Handshake</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_hs_info</source>
            <comment>Hardware flow control of the serial port.</comment>
            <translation>Hardware-Flusssteuerung der seriellen Schnittstelle.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_info</source>
            <comment>Settings of the serial port.</comment>
            <translation>Einstellungen der seriellen Schnittstelle.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_mdrsp</source>
            <comment>Modem responses</comment>
            <translation>Modemantworten</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_mdrsp_info</source>
            <comment>Send modem responses to the connected device.</comment>
            <translation>Modemantworten an das angeschlossene Gerät senden.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_me</source>
            <comment>Modem emulation</comment>
            <translation>Modememulation</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_me_info</source>
            <comment>The unit behaves as a Hayes modem on the serial port.</comment>
            <translation>Das Gerät verhält sich an der seriellen Schnittstelle wie ein Hayes-Modem.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_par</source>
            <comment>Parameters</comment>
            <translation>Parameter</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_par_info</source>
            <comment>Data bits, parity and stop bits of the serial port.</comment>
            <translation>Datenbits, Parität und Stoppbits der seriellen Schnittstelle.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod</source>
            <comment>Response mode</comment>
            <translation>Antwortmodus</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod_info</source>
            <comment>Form of the modem responses.</comment>
            <translation>Form der Modemantworten.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod_num</source>
            <comment>Numeric</comment>
            <translation>Numerisch</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod_txt</source>
            <comment>Text</comment>
            <translation>Text</translation>
        </message>
        <message>
            <source>_txt_id_ioset_clnt_contact</source>
            <comment>Client contact</comment>
            <translation>Kundenkontakt</translation>
        </message>
        <message>
            <source>_txt_id_ioset_clnt_contact_info</source>
            <comment>Report this input to the client contact.</comment>
            <translation>Diesen Eingang an den Kundenkontakt melden.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_cooling_period</source>
            <comment>Cooling period</comment>
            <translation>Abkühlzeit</translation>
        </message>
        <message>
            <source>_txt_id_ioset_cooling_period_info</source>
            <comment>Time the input needs to cool down before it is checked again.</comment>
            <translation>Zeit, die der Eingang zum Abkühlen braucht, bevor er erneut geprüft wird.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_disable_pump</source>
            <comment>Disable pump</comment>
            <translation>Pumpe abschalten</translation>
        </message>
        <message>
            <source>_txt_id_ioset_disable_pump_info</source>
            <comment>Switch the pump off when this input is in alarm.</comment>
            <translation>Die Pumpe abschalten, wenn dieser Eingang im Alarm ist.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_external_alarm_light</source>
            <comment>External alarm light</comment>
            <translation>Externe Alarmleuchte</translation>
        </message>
        <message>
            <source>_txt_id_ioset_external_alarm_light_info</source>
            <comment>Switch on the external alarm light when this input is in alarm.</comment>
            <translation>Die externe Alarmleuchte einschalten, wenn dieser Eingang im Alarm ist.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_in_pulse</source>
            <comment>Pulse input</comment>
            <translation>Impulseingang</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_calc</source>
            <comment>Conversion</comment>
            <translation>Umrechnung</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay</source>
            <comment>Delay</comment>
            <translation>Verzögerung</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay_alert</source>
            <comment>Only numbers from 0 to 3600 permitted.</comment>
            <translation>Nur Zahlen von 0 bis 3600 erlaubt.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay_info</source>
            <comment>Delay time before an alarm is reported (0-3600 sec)</comment>
            <translation>Verzögerungszeit, bevor ein Alarm gemeldet wird (0-3600 Sek.)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay_sec</source>
            <comment>sec.</comment>
            <translation>Sek.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay_sec_nr</source>
            <comment>{{delay}} sec.</comment>
            <translation>{{delay}} Sek.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delta_t</source>
            <comment>Temperature correction</comment>
            <translation>Temperaturkorrektur</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delta_t_alert</source>
            <comment>A value between -50 and +50.</comment>
            <translation>Ein Wert zwischen -50 und +50.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delta_t_info</source>
            <comment>What is the difference between the measured temperature and the actual temperature in {{unitName}}?</comment>
            <translation>Wie groß ist der Unterschied zwischen der gemessenen und der tatsächlichen Temperatur in {{unitName}}?</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_log_intv</source>
            <comment>Log interval</comment>
            <translation>Protokollintervall</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_log_intv_alert</source>
            <comment>Choose a value from 0 up to 65 000 sec.</comment>
            <translation>Wählen Sie einen Wert von 0 bis 65 000 Sek.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_log_intv_info</source>
            <comment>Interval at which the value of the input is logged (0-65000 sec).</comment>
            <translation>Intervall, in dem der Wert des Eingangs protokolliert wird (0-65000 Sek.).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt1</source>
            <comment>Point 1</comment>
            <translation>Punkt 1</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt1_2_info</source>
            <comment>Two points that convert the measured value into the shown value.</comment>
            <translation>Zwei Punkte, die den Messwert in den angezeigten Wert umrechnen.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt1_alert</source>
            <comment>Value ({{electrType}}) of point 1 should be less than point 2. Only values from 0 to 10 are allowed.</comment>
            <translation>Wert ({{electrType}}) von Punkt 1 muss kleiner als Punkt 2 sein. Nur Werte von 0 bis 10 sind erlaubt.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt2</source>
            <comment>Point 2</comment>
            <translation>Punkt 2</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt2_alert</source>
            <comment>The calculated value of point 2 must be greater then the value of point 1. The range is from -1000000 to +1000000.</comment>
            <translation>Der berechnete Wert von Punkt 2 muss größer als der Wert von Punkt 1 sein. Der Bereich geht von -1000000 bis +1000000.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pulse</source>
            <comment>Pulse duration</comment>
            <translation>Impulsdauer</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pulse_alert</source>
            <comment>Choose a value of 0 to a maximum of 99 sec.</comment>
            <translation>Wählen Sie einen Wert von 0 bis höchstens 99 Sek.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pulse_info</source>
            <comment>Duration of the output pulse (0-99 sec).</comment>
            <translation>Dauer des Ausgangsimpulses (0-99 Sek.).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_recover</source>
            <comment>Recovery Reporting</comment>
            <translation>Entwarnungsmeldung</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_recover_info</source>
            <comment>Should a recovery message sent after the alarm has been restored?</comment>
            <translation>Soll eine Entwarnung gesendet werden, nachdem der Alarm aufgehoben ist?</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr1_name</source>
            <comment>Threshold 1</comment>
            <translation>Schwelle 1</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr2_name</source>
            <comment>Threshold 2</comment>
            <translation>Schwelle 2</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_act</source>
            <comment>Alarm above</comment>
            <translation>Alarm über</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_alarm_txt</source>
            <comment>Report text</comment>
            <translation>Meldetext</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_alarm_txt_alert</source>
            <comment>Report text is required and can be up to 24 characters long.</comment>
            <translation>Meldetext ist erforderlich und darf höchstens 24 Zeichen lang sein.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_alert</source>
            <comment>Threshold must be within range of conversion point ({{unitMinScope}} - {{unitMaxScope}}).</comment>
            <translation>Die Schwelle muss im Bereich des Umrechnungspunkts liegen ({{unitMinScope}} - {{unitMaxScope}}).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_inact</source>
            <comment>Alarm below</comment>
            <translation>Alarm unter</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_info</source>
            <comment>Value at which the input reports an alarm.</comment>
            <translation>Wert, bei dem der Eingang einen Alarm meldet.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_no</source>
            <comment>No</comment>
            <translation>Nein</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_off</source>
            <comment>Disabled</comment>
            <translation>Deaktiviert</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_on</source>
            <comment>Enabled</comment>
            <translation>Aktiviert</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_yes</source>
            <comment>Yes</comment>
            <translation>Ja</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit</source>
            <comment>Unit</comment>
            <translation>Einheit</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit_alert</source>
            <comment>Delay time before an alarm is reported (0-3600 sec)</comment>
            <translation>Verzögerungszeit, bevor ein Alarm gemeldet wird (0-3600 Sek.)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit_info</source>
            <comment>Unit of the shown value.</comment>
            <translation>Einheit des angezeigten Werts.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit_ph</source>
            <comment>bar</comment>
            <translation>bar</translation>
        </message>
        <message>
            <source>_txt_id_ioset_inv_name</source>
            <comment>Invalid name (maximum 48 characters)</comment>
            <translation>Ungültiger Name (höchstens 48 Zeichen)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_max_thermal_failures</source>
            <comment>Maximum thermal failures</comment>
            <translation>Maximale Anzahl thermischer Störungen</translation>
        </message>
        <message>
            <source>_txt_id_ioset_max_thermal_failures_info</source>
            <comment>Number of thermal failures after which the input stays in alarm.</comment>
            <translation>Anzahl thermischer Störungen, nach der der Eingang im Alarm bleibt.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_max_thermal_failures_times</source>
            <comment>times</comment>
            <translation>Mal</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name</source>
            <comment>Name</comment>
            <translation>Name</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name_info</source>
            <comment>Name of the input, it is shown in the alarm messages.</comment>
            <translation>Name des Eingangs, wird in den Alarmmeldungen angezeigt.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name_obliged</source>
            <comment>A name is required</comment>
            <translation>Ein Name ist erforderlich</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name_ph</source>
            <comment>Input name</comment>
            <translation>Eingangsname</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl</source>
            <comment>No call list coupled</comment>
            <translation>Keine Rufliste zugeordnet</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_io</source>
            <comment>Couple this input to a call list to report its alarms.</comment>
            <translation>Ordnen Sie diesen Eingang einer Rufliste zu, um seine Alarme zu melden.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_net</source>
            <comment>Couple a call list to the network connection.</comment>
            <translation>Ordnen Sie der Netzwerkverbindung eine Rufliste zu.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_sys</source>
            <comment>Couple a call list to the system inputs.</comment>
            <translation>Ordnen Sie den Systemeingängen eine Rufliste zu.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_sys_klr</source>
            <comment>Couple a connection to the system inputs.</comment>
            <translation>Ordnen Sie den Systemeingängen eine Verbindung zu.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_klr</source>
            <comment>No connection coupled</comment>
            <translation>Keine Verbindung zugeordnet</translation>
        </message>
        <message>
            <source>_txt_id_ioset_not_usable</source>
            <comment>Not usable</comment>
            <translation>Nicht verwendbar</translation>
        </message>
        <message>
            <source>_txt_id_ioset_not_usable_info</source>
            <comment>This input is used by the 3rd wire of the PT100 input (input {{mainWireNr}}).</comment>
            <translation>Dieser Eingang wird vom 3. Draht des PT100-Eingangs verwendet (Eingang {{mainWireNr}}).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pt100_calc</source>
            <comment>PT100 correction</comment>
            <translation>PT100-Korrektur</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_alert</source>
            <comment>Choose a pulse mode</comment>
            <translation>Wählen Sie einen Impulsmodus</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_fast</source>
            <comment>Fast (1.2 ms)</comment>
            <translation>Schnell (1.2 ms)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_hdr</source>
            <comment>Pulse mode</comment>
            <translation>Impulsmodus</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_info</source>
            <comment>Minimum width of a pulse that is counted.</comment>
            <translation>Mindestbreite eines Impulses, der gezählt wird.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_invalid</source>
            <comment>Invalid pulse mode</comment>
            <translation>Ungültiger Impulsmodus</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_medium</source>
            <comment>Medium (20 ms)</comment>
            <translation>Mittel (20 ms)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_slow</source>
            <comment>Slow (100 ms)</comment>
            <translation>Langsam (100 ms)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pwr_fail_name_info</source>
            <comment>Name of the power failure input, it is shown in the alarm messages.</comment>
            <translation>Name des Netzausfalleingangs, wird in den Alarmmeldungen angezeigt.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pwr_fail_name_ph</source>
            <comment>Power fail</comment>
            <translation>Netzausfall</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type</source>
            <comment>Type</comment>
            <translation>Typ</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_3rd_wire</source>
            <comment>Place the 3rd wire PT100 input on input {{locThrdWire}}</comment>
            <translation>Legen Sie den 3. Draht des PT100-Eingangs auf Eingang {{locThrdWire}}</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_contact</source>
            <comment>Contact</comment>
            <translation>Kontakt</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_contact_info</source>
            <comment>Alarm on an open or closed contact.</comment>
            <translation>Alarm bei offenem oder geschlossenem Kontakt.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_info</source>
            <comment>Kind of the input or output.</comment>
            <translation>Art des Ein- oder Ausgangs.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_no</source>
            <comment>No</comment>
            <translation>Nein</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_pulse</source>
            <comment>Pulse</comment>
            <translation>Impuls</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_pulse_info</source>
            <comment>Counts the pulses on the input.</comment>
            <translation>Zählt die Impulse am Eingang.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt</source>
            <comment>Voltage</comment>
            <translation>Spannung</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt_act</source>
            <comment>Active</comment>
            <translation>Aktiv</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt_idle</source>
            <comment>Idle</comment>
            <translation>Ruhe</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt_info</source>
            <comment>Alarm on the presence or absence of a voltage.</comment>
            <translation>Alarm bei An- oder Abwesenheit einer Spannung.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_yes</source>
            <comment>Yes</comment>
            <translation>Ja</translation>
        </message>
        <message>
            <source>_txt_id_ioset_wait_time</source>
            <comment>Wait time</comment>
            <translation>Wartezeit</translation>
        </message>
        <message>
            <source>_txt_id_ioset_wait_time_info</source>
            <comment>Time to wait before the output switches.</comment>
            <translation>Wartezeit, bevor der Ausgang schaltet.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_al</source>
            <comment>Alarm</comment>
            <translation>Alarm</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_alrm_hdr</source>
            <comment>Connect at alarm</comment>
            <translation>Bei Alarm verbinden</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_alrm_info</source>
            <comment>Set up the connection when an alarm occurs.</comment>
            <translation>Die Verbindung aufbauen, wenn ein Alarm auftritt.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_co</source>
            <comment>Continuous</comment>
            <translation>Dauerhaft</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_con_hd</source>
            <comment>Clientmode connection setup</comment>
            <translation>Verbindungsaufbau Clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_con_trans</source>
            <comment>Transparent</comment>
            <translation>Transparent</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to</source>
            <comment>Connect to</comment>
            <translation>Verbinden mit</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to_info</source>
            <comment>Address and port of the server to connect to.</comment>
            <translation>Adresse und Port des Servers, mit dem verbunden wird.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to_ip_ph</source>
            <comment>IP address or host name</comment>
            <translation>IP-Adresse oder Hostname</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to_port_ph</source>
            <comment>port</comment>
            <translation>Port</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_fix_mde</source>
            <comment>Fixed mode</comment>
            <translation>Fester Modus</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_info</source>
            <comment>Connection trigger for clientmode</comment>
            <translation>Verbindungsauslöser für Clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_lp_plc</source>
            <comment>Local port PLC</comment>
            <translation>Lokaler Port SPS</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_lp_plc_info</source>
            <comment>Port at which the local PLC connects.</comment>
            <translation>Port, an dem sich die lokale SPS verbindet.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_lp_plc_ph</source>
            <comment>port</comment>
            <translation>Port</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_alert</source>
            <comment>Invalid interval (minimum 0 up to 9999)</comment>
            <translation>Ungültiges Intervall (mindestens 0 bis 9999)</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_ed</source>
            <comment>{{ethConnIntv}} min.</comment>
            <translation>{{ethConnIntv}} Min.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_hd</source>
            <comment>Connection interval ethernet</comment>
            <translation>Verbindungsintervall Ethernet</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_info</source>
            <comment>Interval at which the unit connects to the server via ethernet.</comment>
            <translation>Intervall, in dem sich das Gerät über Ethernet mit dem Server verbindet.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_min</source>
            <comment>min.</comment>
            <translation>Min.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_ph</source>
            <comment>0</comment>
            <translation>0</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_gprs_ed</source>
            <comment>{{gprsConnectionInterval}} min.</comment>
            <translation>{{gprsConnectionInterval}} Min.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_gprs_hd</source>
            <comment>Connection interval mobile</comment>
            <translation>Verbindungsintervall Mobilfunk</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_gprs_info</source>
            <comment>Interval at which the unit connects to the server via the mobile network.</comment>
            <translation>Intervall, in dem sich das Gerät über das Mobilfunknetz mit dem Server verbindet.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_gprs_ph</source>
            <comment>0</comment>
            <translation>0</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_mqtt_port_ph</source>
            <comment>1883</comment>
            <translation>1883</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_mqtt_url_ph</source>
            <comment>mqtt.example.com</comment>
            <translation>mqtt.example.com</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_url</source>
            <comment>Server address</comment>
            <translation>Serveradresse</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_url_alert</source>
            <comment>Invalid server address</comment>
            <translation>Ungültige Serveradresse</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_url_info</source>
            <comment>Address of the server that receives the data.</comment>
            <translation>Adresse des Servers, der die Daten empfängt.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_url_ph</source>
            <comment>server.example.com</comment>
            <translation>server.example.com</translation>
        </message>
        <message>
            <source>_txt_id_connset_mqtt_3g_live_on_alert</source>
            <comment>Note: There is no data connection enabled via Ethernet. When 'Remote config via 2G / 3G' is switched off, it is impossible to configure this device through Watchpost.</comment>
            <translation>Hinweis: Es ist keine Datenverbindung über Ethernet aktiviert. Wenn 'Fernkonfiguration über 2G / 3G' ausgeschaltet ist, kann dieses Gerät nicht über Watchpost konfiguriert werden.</translation>
        </message>
        <message>
            <source>_txt_id_connset_mqtt_3g_live_on_hd</source>
            <comment>Remote config via 2G / 3G</comment>
            <translation>Fernkonfiguration über 2G / 3G</translation>
        </message>
        <message>
            <source>_txt_id_connset_mqtt_3g_live_on_info</source>
            <comment>Keep the mobile connection open so that the unit can be configured remotely.</comment>
            <translation>Die Mobilfunkverbindung offen halten, damit das Gerät aus der Ferne konfiguriert werden kann.</translation>
        </message>
        <message>
            <source>_txt_id_connset_no_conn_help</source>
            <comment>No connection</comment>
            <translation>Keine Verbindung</translation>
        </message>
        <message>
            <source>_txt_id_connset_no_conn_help_info</source>
            <comment>Both the ethernet &amp; gprs connections are disabled. No data will be sent to the external server or datavane.</comment>
            <translation>Sowohl die Ethernet- als auch die GPRS-Verbindung sind deaktiviert. Es werden keine Daten an den externen Server oder Datavane gesendet.</translation>
        </message>
        <message>
            <source>_txt_id_connset_port_alert</source>
            <comment>Invalid port (minimum 0 up to 65000)</comment>
            <translation>Ungültiger Port (mindestens 0 bis 65000)</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_con_hd</source>
            <comment>Servermode connection setup</comment>
            <translation>Verbindungsaufbau Servermodus</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip</source>
            <comment>Device IP address</comment>
            <translation>IP-Adresse des Geräts</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_info</source>
            <comment>Address of the device behind the unit.</comment>
            <translation>Adresse des Geräts hinter dem Wählgerät.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_port</source>
            <comment>Device port</comment>
            <translation>Port des Geräts</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_port_info</source>
            <comment>Port of the device behind the unit.</comment>
            <translation>Port des Geräts hinter dem Wählgerät.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_port_ph</source>
            <comment>port</comment>
            <translation>Port</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_fix_mde_me</source>
            <comment>Modem emulation</comment>
            <translation>Modememulation</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_fix_mde_tp</source>
            <comment>Transparent</comment>
            <translation>Transparent</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_info</source>
            <comment>In server mode the unit waits for connections from outside.</comment>
            <translation>Im Servermodus wartet das Gerät auf Verbindungen von außen.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_lp_rem</source>
            <comment>Listen port</comment>
            <translation>Empfangsport</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_lp_rem_info</source>
            <comment>Port for SCADA to connect to KLR</comment>
            <translation>Port, über den SCADA sich mit dem KLR verbindet</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_lp_rem_ph</source>
            <comment>port</comment>
            <translation>Port</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl1</source>
            <comment>Whitelist address 1</comment>
            <translation>Whitelist-Adresse 1</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl2</source>
            <comment>Whitelist address 2</comment>
            <translation>Whitelist-Adresse 2</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl_alert</source>
            <comment>Invalid IP address</comment>
            <translation>Ungültige IP-Adresse</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl_info</source>
            <comment>Only these addresses may connect to the unit.</comment>
            <translation>Nur diese Adressen dürfen sich mit dem Gerät verbinden.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl_ipadr_ph</source>
            <comment>IP address</comment>
            <translation>IP-Adresse</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_pin</source>
            <comment>Change PIN code</comment>
            <translation>PIN-Code ändern</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_puk</source>
            <comment>Enter PUK code</comment>
            <translation>PUK-Code eingeben</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_pw</source>
            <comment>Change password</comment>
            <translation>Passwort ändern</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_pw_expl</source>
            <comment>Enter a new password for the unit.</comment>
            <translation>Geben Sie ein neues Passwort für das Gerät ein.</translation>
        </message>
        <message>
            <source>_txt_id_msb_contact_dealer</source>
            <comment>Please contact your dealer.</comment>
            <translation>Bitte wenden Sie sich an Ihren Händler.</translation>
        </message>
        <message>
            <source>_txt_id_msb_enter_tmp_pw</source>
            <comment>Enter temporary password</comment>
            <translation>Vorläufiges Passwort eingeben</translation>
        </message>
        <message>
            <source>_txt_id_msb_enter_tmp_pw_nr</source>
            <comment>Enter the temporary password that was sent to {{number}}.</comment>
            <translation>Geben Sie das vorläufige Passwort ein, das an {{number}} gesendet wurde.</translation>
        </message>
        <message>
            <source>_txt_id_msb_err_prog_failed</source>
            <comment>Programming the settings failed.</comment>
            <translation>Die Programmierung der Einstellungen ist fehlgeschlagen.</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_line1</source>
            <comment>All settings of the unit return to their factory values.</comment>
            <translation>Alle Einstellungen des Geräts werden auf die Werkseinstellungen zurückgesetzt.</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_line2</source>
            <comment>The call lists and input names are erased.</comment>
            <translation>Die Ruflisten und Eingangsnamen werden gelöscht.</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_line3</source>
            <comment>Do you want to continue?</comment>
            <translation>Möchten Sie fortfahren?</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_title</source>
            <comment>Factory settings</comment>
            <translation>Werkseinstellungen</translation>
        </message>
        <message>
            <source>_txt_id_msb_forgot_pw</source>
            <comment>Forgot password?</comment>
            <translation>Passwort vergessen?</translation>
        </message>
        <message>
            <source>_txt_id_msb_forgot_pw_expl</source>
            <comment>A temporary password is sent to the number or address set in the unit.</comment>
            <translation>Ein vorläufiges Passwort wird an die im Gerät eingestellte Nummer oder Adresse gesendet.</translation>
        </message>
        <message>
            <source>_txt_id_msb_get_settings</source>
            <comment>Reading settings ...</comment>
            <translation>Einstellungen werden gelesen ...</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_btl1</source>
            <comment>Save and reboot</comment>
            <translation>Speichern und neu starten</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_btl2</source>
            <comment>Save without reboot</comment>
            <translation>Speichern ohne Neustart</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_btl3</source>
            <comment>Discard changes</comment>
            <translation>Änderungen verwerfen</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_expl</source>
            <comment>The settings are changed. Please reboot the KLR to use the new settings.</comment>
            <translation>Die Einstellungen wurden geändert. Bitte starten Sie den KLR neu, um die neuen Einstellungen zu verwenden.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg1</source>
            <comment>The settings have been changed.</comment>
            <translation>Die Einstellungen wurden geändert.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg2</source>
            <comment>The changes are not yet stored in the unit.</comment>
            <translation>Die Änderungen sind noch nicht im Gerät gespeichert.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg3</source>
            <comment>Store the changes before you leave?</comment>
            <translation>Die Änderungen vor dem Verlassen speichern?</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg4</source>
            <comment>Unsaved changes are lost.</comment>
            <translation>Nicht gespeicherte Änderungen gehen verloren.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_not_now</source>
            <comment>Not now</comment>
            <translation>Nicht jetzt</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_reboot</source>
            <comment>Reboot KLR now?</comment>
            <translation>KLR jetzt neu starten?</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_reboot_now</source>
            <comment>Reboot now</comment>
            <translation>Jetzt neu starten</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_ttl</source>
            <comment>Back to overview</comment>
            <translation>Zurück zur Übersicht</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_cancel_continue</source>
            <comment>Cancel and continue</comment>
            <translation>Abbrechen und fortfahren</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_continue</source>
            <comment>Continue</comment>
            <translation>Fortfahren</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_do_prog_msg1</source>
            <comment>The settings are being programmed into the unit.</comment>
            <translation>Die Einstellungen werden in das Gerät programmiert.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_do_prog_msg2</source>
            <comment>Do not disconnect the unit.</comment>
            <translation>Trennen Sie das Gerät nicht.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_do_prog_ttl</source>
            <comment>Program settings</comment>
            <translation>Einstellungen programmieren</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_prog_btl1</source>
            <comment>Program</comment>
            <translation>Programmieren</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_prog_btl2</source>
            <comment>Do not program</comment>
            <translation>Nicht programmieren</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_prog_ttl</source>
            <comment>Program the changed settings?</comment>
            <translation>Die geänderten Einstellungen programmieren?</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_programming</source>
            <comment>Programming ...</comment>
            <translation>Programmierung ...</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_rebooting</source>
            <comment>Rebooting ...</comment>
            <translation>Neustart ...</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_sadj_btl1</source>
            <comment>Adjust settings</comment>
            <translation>Einstellungen anpassen</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_sadj_msg1</source>
            <comment>Some settings are not valid. Please adjust them first.</comment>
            <translation>Einige Einstellungen sind ungültig. Bitte passen Sie sie zuerst an.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_sadj_ttl</source>
            <comment>Invalid settings</comment>
            <translation>Ungültige Einstellungen</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_save_continue</source>
            <comment>Save and continue</comment>
            <translation>Speichern und fortfahren</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_save_restart</source>
            <comment>Save and restart</comment>
            <translation>Speichern und neu starten</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_src_dial_ttl</source>
            <comment>Search dialers</comment>
            <translation>Wählgeräte suchen</translation>
        </message>
        <message>
            <source>_txt_id_msb_login_expl</source>
            <comment>Enter the password of the unit.</comment>
            <translation>Geben Sie das Passwort des Geräts ein.</translation>
        </message>
        <message>
            <source>_txt_id_msb_login_ttl</source>
            <comment>Log in</comment>
            <translation>Anmelden</translation>
        </message>
        <message>
            <source>_txt_id_msb_new_pw</source>
            <comment>New password</comment>
            <translation>Neues Passwort</translation>
        </message>
        <message>
            <source>_txt_id_msb_next</source>
            <comment>Next</comment>
            <translation>Weiter</translation>
        </message>
        <message>
            <source>_txt_id_msb_no_tmp_pw</source>
            <comment>No temporary password received?</comment>
            <translation>Kein vorläufiges Passwort erhalten?</translation>
        </message>
        <message>
            <source>_txt_id_msb_ok</source>
            <comment>OK</comment>
            <translation>OK</translation>
        </message>
        <message>
            <source>_txt_id_msb_pass_on_code</source>
            <comment>Pass on this code to your dealer:</comment>
            <translation>Geben Sie diesen Code an Ihren Händler weiter:</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_current_alert</source>
            <comment>Invalid temperature</comment>
            <translation>Ungültige Temperatur</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_desired_alert</source>
            <comment>Invalid temperature. Enter a value between -50 °C and 150 °C.</comment>
            <translation>Ungültige Temperatur. Geben Sie einen Wert zwischen -50 °C und 150 °C ein.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_desired_hdr</source>
            <comment>Actual temperature</comment>
            <translation>Tatsächliche Temperatur</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_desired_info</source>
            <comment>Enter the actual temperature at the sensor.</comment>
            <translation>Geben Sie die tatsächliche Temperatur am Fühler ein.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_header</source>
            <comment>PT100 correction</comment>
            <translation>PT100-Korrektur</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_measured_hdr</source>
            <comment>Measured temperature</comment>
            <translation>Gemessene Temperatur</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_measured_info</source>
            <comment>Temperature that the unit measures now.</comment>
            <translation>Temperatur, die das Gerät jetzt misst.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pw_eq</source>
            <comment>The passwords are not equal.</comment>
            <translation>Die Passwörter stimmen nicht überein.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pw_invalid</source>
            <comment>Invalid password</comment>
            <translation>Ungültiges Passwort</translation>
        </message>
        <message>
            <source>_txt_id_msb_repeat_pw</source>
            <comment>Repeat password</comment>
            <translation>Passwort wiederholen</translation>
        </message>
        <message>
            <source>_txt_id_msb_tcode_warn</source>
            <comment>The code is only valid for a short time.</comment>
            <translation>Der Code ist nur kurze Zeit gültig.</translation>
        </message>
        <message>
            <source>_txt_id_msb_tmp_pw</source>
            <comment>Temporary password</comment>
            <translation>Vorläufiges Passwort</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_0</source>
            <comment>No signal</comment>
            <translation>Kein Signal</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_1</source>
            <comment>Very weak</comment>
            <translation>Sehr schwach</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_2</source>
            <comment>Weak</comment>
            <translation>Schwach</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_3</source>
            <comment>Reasonable</comment>
            <translation>Mäßig</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_4</source>
            <comment>Good</comment>
            <translation>Gut</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_5</source>
            <comment>Excellent</comment>
            <translation>Ausgezeichnet</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_level</source>
            <comment>Antenna level</comment>
            <translation>Antennenpegel</translation>
        </message>
        <message>
            <source>_txt_id_stat_debug</source>
            <comment>Debug</comment>
            <translation>Debug</translation>
        </message>
        <message>
            <source>_txt_id_stat_err_help_setting</source>
            <comment>Go to setting</comment>
            <translation>Zur Einstellung</translation>
        </message>
        <message>
            <source>_txt_id_stat_group_cl</source>
            <comment>Call lists</comment>
            <translation>Ruflisten</translation>
        </message>
        <message>
            <source>_txt_id_stat_group_eth</source>
            <comment>Ethernet</comment>
            <translation>Ethernet</translation>
        </message>
        <message>
            <source>_txt_id_stat_group_gsm</source>
            <comment>GSM</comment>
            <translation>GSM</translation>
        </message>
        <message>
            <source>_txt_id_stat_group_inp</source>
            <comment>Inputs</comment>
            <translation>Eingänge</translation>
        </message>
        <message>
            <source>_txt_id_stat_group_sim</source>
            <comment>SIM card</comment>
            <translation>SIM-Karte</translation>
        </message>
        <message>
            <source>_txt_id_stat_group_srv</source>
            <comment>Server</comment>
            <translation>Server</translation>
        </message>
        <message>
            <source>_txt_id_stat_imei</source>
            <comment>IMEI</comment>
            <translation>IMEI</translation>
        </message>
        <message>
            <source>_txt_id_stat_ipaddr_eth</source>
            <comment>IP address ethernet</comment>
            <translation>IP-Adresse Ethernet</translation>
        </message>
        <message>
            <source>_txt_id_stat_ipaddr_gsm</source>
            <comment>IP address mobile</comment>
            <translation>IP-Adresse Mobilfunk</translation>
        </message>
        <message>
            <source>_txt_id_stat_mac</source>
            <comment>MAC address</comment>
            <translation>MAC-Adresse</translation>
        </message>
        <message>
            <source>_txt_id_stat_model</source>
            <comment>Model</comment>
            <translation>Modell</translation>
        </message>
        <message>
            <source>_txt_id_stat_no_err_enabled</source>
            <comment>No failure reporting enabled</comment>
            <translation>Keine Störungsmeldung aktiviert</translation>
        </message>
        <message>
            <source>_txt_id_stat_off</source>
            <comment>Off</comment>
            <translation>Aus</translation>
        </message>
        <message>
            <source>_txt_id_stat_on</source>
            <comment>On</comment>
            <translation>Ein</translation>
        </message>
        <message>
            <source>_txt_id_stat_provider</source>
            <comment>Provider</comment>
            <translation>Anbieter</translation>
        </message>
        <message>
            <source>_txt_id_stat_send_cmd</source>
            <comment>Send command</comment>
            <translation>Befehl senden</translation>
        </message>
        <message>
            <source>_txt_id_stat_serial</source>
            <comment>Serial number</comment>
            <translation>Seriennummer</translation>
        </message>
        <message>
            <source>_txt_id_stat_soft_spec</source>
            <comment>Software special</comment>
            <translation>Software-Sonderversion</translation>
        </message>
        <message>
            <source>_txt_id_stat_soft_ver</source>
            <comment>Software version</comment>
            <translation>Softwareversion</translation>
        </message>
        <message>
            <source>_txt_id_stat_tabhdr</source>
            <comment>Current status</comment>
            <translation>Aktueller Status</translation>
        </message>
        <message>
            <source>_txt_id_stat_unknown</source>
            <comment>Unknown</comment>
            <translation>Unbekannt</translation>
        </message>
        <message>
            <source>_txt_id_cl_accept_time</source>
            <comment>Acceptance time</comment>
            <translation>Annahmezeit</translation>
        </message>
        <message>
            <source>_txt_id_cl_accept_time_ph</source>
            <comment>min.</comment>
            <translation>Min.</translation>
        </message>
        <message>
            <source>_txt_id_cl_accepttime_alert</source>
            <comment>Invalid acceptance time (up to 255 min.)</comment>
            <translation>Ungültige Annahmezeit (höchstens 255 Min.)</translation>
        </message>
        <message>
            <source>_txt_id_cl_add_contact</source>
            <comment>Add contact</comment>
            <translation>Kontakt hinzufügen</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts</source>
            <comment>Contacts</comment>
            <translation>Kontakte</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help</source>
            <comment>The contacts are called in this order until one accepts the alarm.</comment>
            <translation>Die Kontakte werden in dieser Reihenfolge angerufen, bis einer den Alarm annimmt.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_klt</source>
            <comment>The contacts receive the alarm messages by SMS.</comment>
            <translation>Die Kontakte erhalten die Alarmmeldungen per SMS.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_klt_v1</source>
            <comment>The contacts receive the alarm messages by SMS, one after the other.</comment>
            <translation>Die Kontakte erhalten die Alarmmeldungen per SMS, nacheinander.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_klt_v2</source>
            <comment>The contacts receive the alarm messages by SMS, all at once.</comment>
            <translation>Die Kontakte erhalten die Alarmmeldungen per SMS, alle gleichzeitig.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_v2</source>
            <comment>The contacts are called in this order; each must accept within the acceptance time.</comment>
            <translation>Die Kontakte werden in dieser Reihenfolge angerufen; jeder muss innerhalb der Annahmezeit annehmen.</translation>
        </message>
        <message>
            <source>_txt_id_cl_name</source>
            <comment>Name</comment>
            <translation>Name</translation>
        </message>
        <message>
            <source>_txt_id_cl_name_alert</source>
            <comment>Invalid name (up to 32 characters)</comment>
            <translation>Ungültiger Name (höchstens 32 Zeichen)</translation>
        </message>
        <message>
            <source>_txt_id_cl_name_ph</source>
            <comment>Contact name</comment>
            <translation>Kontaktname</translation>
        </message>
        <message>
            <source>_txt_id_cl_no_contacts</source>
            <comment>No contacts</comment>
            <translation>Keine Kontakte</translation>
        </message>
        <message>
            <source>_txt_id_cl_no_gsm_help</source>
            <comment>GSM is disabled</comment>
            <translation>GSM ist deaktiviert</translation>
        </message>
        <message>
            <source>_txt_id_cl_no_gsm_help_info</source>
            <comment>Enable GSM in the system settings to use the call lists.</comment>
            <translation>Aktivieren Sie GSM in den Systemeinstellungen, um die Ruflisten zu verwenden.</translation>
        </message>
        <message>
            <source>_txt_id_cl_nr_minutes</source>
            <comment>{{nrMin}} min.</comment>
            <translation>{{nrMin}} Min.</translation>
        </message>
        <message>
            <source>_txt_id_cl_number</source>
            <comment>Number</comment>
            <translation>Nummer</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_alert</source>
            <comment>Wrong number (should start with + followed by up to 15 numbers)</comment>
            <translation>Falsche Nummer (muss mit + beginnen, gefolgt von bis zu 15 Ziffern)</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_alert_v2</source>
            <comment>Wrong number (should start with + followed by up to 15 numbers)</comment>
            <translation>Falsche Nummer (muss mit + beginnen, gefolgt von bis zu 15 Ziffern)</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_ph</source>
            <comment>+31612345678</comment>
            <translation>+49151234567</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_v2</source>
            <comment>Telephone number</comment>
            <translation>Telefonnummer</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err</source>
            <comment>Inputs &amp; failures</comment>
            <translation>Eingänge &amp; Störungen</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err_0_io</source>
            <comment>Failures</comment>
            <translation>Störungen</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err_help</source>
            <comment>Which inputs and failures does this call list report?</comment>
            <translation>Welche Eingänge und Störungen meldet diese Rufliste?</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err_help_0_io</source>
            <comment>Which failures does this call list report?</comment>
            <translation>Welche Störungen meldet diese Rufliste?</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_inp_name</source>
            <comment>No name</comment>
            <translation>Kein Name</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_no_inp_name</source>
            <comment>No inputs or failures</comment>
            <translation>Keine Eingänge oder Störungen</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_no_inp_subtitle</source>
            <comment>Couple inputs or failures to this call list.</comment>
            <translation>Ordnen Sie dieser Rufliste Eingänge oder Störungen zu.</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_pwrfail_name</source>
            <comment>Mains failure</comment>
            <translation>Netzausfall</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_pwrfail_subtitle</source>
            <comment>Mains failure dialer</comment>
            <translation>Wählgerät Netzausfall</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_syserr_name</source>
            <comment>System malfunction</comment>
            <translation>Systemstörung</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_syserr_subtitle</source>
            <comment>Various error messages (among others sim, antenna)</comment>
            <translation>Verschiedene Fehlermeldungen (unter anderem SIM, Antenne)</translation>
        </message>
        <message>
            <source>_txt_id_cl_subtitle</source>
            <comment>Call list settings</comment>
            <translation>Einstellungen Ruflisten</translation>
        </message>
        <message>
            <source>_txt_id_cl_tabhdr</source>
            <comment>Call lists</comment>
            <translation>Ruflisten</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext</source>
            <comment>External communication</comment>
            <translation>Externe Kommunikation</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext_gprs</source>
            <comment>Mobile (GPRS)</comment>
            <translation>Mobilfunk (GPRS)</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext_info</source>
            <comment>How does the KLR connect to the outside world?</comment>
            <translation>Wie verbindet sich der KLR mit der Außenwelt?</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext_redundant</source>
            <comment>Redundant (ethernet and mobile)</comment>
            <translation>Redundant (Ethernet und Mobilfunk)</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local</source>
            <comment>Local communication</comment>
            <translation>Lokale Kommunikation</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local_ethernet</source>
            <comment>Ethernet</comment>
            <translation>Ethernet</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local_info</source>
            <comment>How is the KLR connected to your local device?</comment>
            <translation>Wie ist der KLR mit Ihrem lokalen Gerät verbunden?</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local_rs232</source>
            <comment>RS-232</comment>
            <translation>RS-232</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_alert</source>
            <comment>Invalid connection string, max 12 characters.</comment>
            <translation>Ungültige Verbindungszeichenfolge, höchstens 12 Zeichen.</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_hdr</source>
            <comment>Connection string</comment>
            <translation>Verbindungszeichenfolge</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_info</source>
            <comment>Connection string sent at initial connection to the server. When enabled, both used in client and servermode. Max 12 characters</comment>
            <translation>Verbindungszeichenfolge, die beim ersten Verbindungsaufbau an den Server gesendet wird. Wenn aktiviert, im Client- und Servermodus verwendet. Höchstens 12 Zeichen</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_ph</source>
            <comment>connection string</comment>
            <translation>Verbindungszeichenfolge</translation>
        </message>
        <message>
            <source>_txt_id_modemset_no_gsm_help</source>
            <comment>Mobile data is disabled</comment>
            <translation>Mobile Daten sind deaktiviert</translation>
        </message>
        <message>
            <source>_txt_id_modemset_no_gsm_help_info</source>
            <comment>Enable mobile data in the system settings to use this connection.</comment>
            <translation>Aktivieren Sie mobile Daten in den Systemeinstellungen, um diese Verbindung zu verwenden.</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger</source>
            <comment>Connection trigger</comment>
            <translation>Verbindungsauslöser</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_both</source>
            <comment>Client and server mode</comment>
            <translation>Client- und Servermodus</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_cltm</source>
            <comment>Client mode</comment>
            <translation>Clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_info</source>
            <comment>Which mode sets up the connection?</comment>
            <translation>Welcher Modus baut die Verbindung auf?</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_invalid</source>
            <comment>Invalid connection trigger</comment>
            <translation>Ungültiger Verbindungsauslöser</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_none</source>
            <comment>None</comment>
            <translation>Keiner</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_srvm</source>
            <comment>Server mode</comment>
            <translation>Servermodus</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_hdr</source>
            <comment>Alarm reporting</comment>
            <translation>Alarmmeldung</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_info</source>
            <comment>Where are the alarms of this input reported?</comment>
            <translation>Wohin werden die Alarme dieses Eingangs gemeldet?</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_noconn</source>
            <comment>No connection</comment>
            <translation>Keine Verbindung</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_srv</source>
            <comment>Server</comment>
            <translation>Server</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_subttl</source>
            <comment>Report alarms to the server</comment>
            <translation>Alarme an den Server melden</translation>
        </message>
        <message>
            <source>_txt_id_iorel_cl</source>
            <comment>Call lists</comment>
            <translation>Ruflisten</translation>
        </message>
        <message>
            <source>_txt_id_iorel_cl_info</source>
            <comment>Which call lists receive the alarms of this input?</comment>
            <translation>Welche Ruflisten erhalten die Alarme dieses Eingangs?</translation>
        </message>
        <message>
            <source>_txt_id_iorel_clnt_contact</source>
            <comment>Client contact</comment>
            <translation>Kundenkontakt</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn</source>
            <comment>Connections</comment>
            <translation>Verbindungen</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_info</source>
            <comment>Which connections report this input?</comment>
            <translation>Welche Verbindungen melden diesen Eingang?</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_repsrv_noconn</source>
            <comment>No server connection</comment>
            <translation>Keine Serververbindung</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_repsrv_srv</source>
            <comment>Datavane</comment>
            <translation>Datavane</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_repsrv_subttl</source>
            <comment>Report to the server</comment>
            <translation>An den Server melden</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_cl</source>
            <comment>No call lists</comment>
            <translation>Keine Ruflisten</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_cl_subttl</source>
            <comment>Create a call list first.</comment>
            <translation>Legen Sie zuerst eine Rufliste an.</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_data_help</source>
            <comment>No data</comment>
            <translation>Keine Daten</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_data_help_info</source>
            <comment>The data of this input are not available.</comment>
            <translation>Die Daten dieses Eingangs sind nicht verfügbar.</translation>
        </message>
        <message>
            <source>_txt_id_iorel_sel_cl</source>
            <comment>Call List {{clNr}}</comment>
            <translation>Rufliste {{clNr}}</translation>
        </message>
        <message>
            <source>_txt_id_iorel_sel_cl_no_cont</source>
            <comment>Call list without contacts</comment>
            <translation>Rufliste ohne Kontakte</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_autologon_nm</source>
            <comment>Autologon</comment>
            <translation>Automatische Anmeldung</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_autologon_subttl</source>
            <comment>Autologon settings</comment>
            <translation>Einstellungen automatische Anmeldung</translation>
        </message>
        <message>
            <source>_txt_id_modem_cltm_nm</source>
            <comment>Clientmode</comment>
            <translation>Clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_modem_cltm_subttl</source>
            <comment>Client mode settings</comment>
            <translation>Einstellungen Clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_conn_nm</source>
            <comment>Connection</comment>
            <translation>Verbindung</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_conn_subttl</source>
            <comment>Connection settings</comment>
            <translation>Verbindungseinstellungen</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modemcnf_nm</source>
            <comment>Modem configuration</comment>
            <translation>Modemkonfiguration</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modemcnf_subttl</source>
            <comment>Modem configuration settings</comment>
            <translation>Einstellungen Modemkonfiguration</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modememu_nm</source>
            <comment>Modem emulation</comment>
            <translation>Modememulation</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modememu_subttl</source>
            <comment>Modem emulation settings</comment>
            <translation>Einstellungen Modememulation</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_rs232_nm</source>
            <comment>RS-232</comment>
            <translation>RS-232</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_rs232_subttl</source>
            <comment>Serial port settings</comment>
            <translation>Einstellungen serielle Schnittstelle</translation>
        </message>
        <message>
            <source>_txt_id_modem_srvm_nm</source>
            <comment>Servermode</comment>
            <translation>Servermodus</translation>
        </message>
        <message>
            <source>_txt_id_modem_srvm_subttl</source>
            <comment>Server mode settings</comment>
            <translation>Einstellungen Servermodus</translation>
        </message>
        <message>
            <source>_txt_id_graph_clientmode</source>
            <comment>Clientmode</comment>
            <translation>Clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_graph_controller</source>
            <comment>Controller</comment>
            <translation>Steuerung</translation>
        </message>
        <message>
            <source>_txt_id_graph_extern</source>
            <comment>External</comment>
            <translation>Extern</translation>
        </message>
        <message>
            <source>_txt_id_graph_gprs</source>
            <comment>GPRS</comment>
            <translation>GPRS</translation>
        </message>
        <message>
            <source>_txt_id_graph_hayes</source>
            <comment>Hayes</comment>
            <translation>Hayes</translation>
        </message>
        <message>
            <source>_txt_id_graph_internet</source>
            <comment>Internet</comment>
            <translation>Internet</translation>
        </message>
        <message>
            <source>_txt_id_graph_lan</source>
            <comment>LAN</comment>
            <translation>LAN</translation>
        </message>
        <message>
            <source>_txt_id_graph_local</source>
            <comment>Local</comment>
            <translation>Lokal</translation>
        </message>
        <message>
            <source>_txt_id_graph_plc</source>
            <comment>PLC</comment>
            <translation>SPS</translation>
        </message>
        <message>
            <source>_txt_id_graph_remote</source>
            <comment>Remote</comment>
            <translation>Fern</translation>
        </message>
        <message>
            <source>_txt_id_graph_rs232</source>
            <comment>RS-232</comment>
            <translation>RS-232</translation>
        </message>
        <message>
            <source>_txt_id_graph_scada</source>
            <comment>SCADA</comment>
            <translation>SCADA</translation>
        </message>
        <message>
            <source>_txt_id_graph_servermode</source>
            <comment>Servermode</comment>
            <translation>Servermodus</translation>
        </message>
        <message>
            <source>_txt_id_graph_klr</source>
            <comment>KLR</comment>
            <translation>KLR</translation>
        </message>
        <message>
            <source>_txt_id_ovw_btn_apply_reboot</source>
            <comment>Apply and reboot</comment>
            <translation>Übernehmen und neu starten</translation>
        </message>
        <message>
            <source>_txt_id_ovw_btn_back_to_overview</source>
            <comment>Back to overview</comment>
            <translation>Zurück zur Übersicht</translation>
        </message>
        <message>
            <source>_txt_id_ovw_btn_progsettings</source>
            <comment>Program settings</comment>
            <translation>Einstellungen programmieren</translation>
        </message>
        <message>
            <source>_txt_id_ovw_btn_search_dialers</source>
            <comment>Search dialers</comment>
            <translation>Wählgeräte suchen</translation>
        </message>
        <message>
            <source>_txt_id_ovw_dlrs_found</source>
            <comment>{{nrDialers}} dialers found in the network</comment>
            <translation>{{nrDialers}} Wählgeräte im Netzwerk gefunden</translation>
        </message>
        <message>
            <source>_txt_id_ovw_ipaddr</source>
            <comment>IP address</comment>
            <translation>IP-Adresse</translation>
        </message>
        <message>
            <source>_txt_id_ovw_locname</source>
            <comment>Location name</comment>
            <translation>Standortname</translation>
        </message>
        <message>
            <source>_txt_id_ovw_macaddr</source>
            <comment>MAC address</comment>
            <translation>MAC-Adresse</translation>
        </message>
        <message>
            <source>_txt_id_ovw_serial</source>
            <comment>Serial number</comment>
            <translation>Seriennummer</translation>
        </message>
        <message>
            <source>_txt_id_ovw_subtitle</source>
            <comment>Choose a dialer to configure</comment>
            <translation>Wählen Sie ein Wählgerät zum Konfigurieren</translation>
        </message>
        <message>
            <source>_txt_id_ovw_title</source>
            <comment>KL dialers</comment>
            <translation>KL-Wählgeräte</translation>
        </message>
        <message>
            <source>_txt_id_ovw_type</source>
            <comment>Type</comment>
            <translation>Typ</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_dev_nm</source>
            <comment>Device</comment>
            <translation>Gerät</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_dev_subttl</source>
            <comment>Name, timeouts, temperature unit</comment>
            <translation>Name, Zeitlimits, Temperatureinheit</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_eth_nm</source>
            <comment>Ethernet</comment>
            <translation>Ethernet</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_eth_subttl</source>
            <comment>DHCP, network settings</comment>
            <translation>DHCP, Netzwerkeinstellungen</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_fact_dflt_nm</source>
            <comment>Factory settings</comment>
            <translation>Werkseinstellungen</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_fact_dflt_subttl</source>
            <comment>Return to factory settings</comment>
            <translation>Auf Werkseinstellungen zurücksetzen</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_gsm_nm</source>
            <comment>GSM</comment>
            <translation>GSM</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_gsm_subttl</source>
            <comment>SIM, PIN, SMS, mobile data</comment>
            <translation>SIM, PIN, SMS, mobile Daten</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_rs232_nm</source>
            <comment>RS-232</comment>
            <translation>RS-232</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_rs232_subttl</source>
            <comment>Serial port settings</comment>
            <translation>Einstellungen serielle Schnittstelle</translation>
        </message>
        <message>
            <source>_txt_id_connrel_inp_info</source>
            <comment>Which inputs and failures does this connection report?</comment>
            <translation>Welche Eingänge und Störungen meldet diese Verbindung?</translation>
        </message>
        <message>
            <source>_txt_id_connrel_no_inp_subttl</source>
            <comment>Couple inputs or failures to this connection.</comment>
            <translation>Ordnen Sie dieser Verbindung Eingänge oder Störungen zu.</translation>
        </message>
        <message>
            <source>_txt_id_error_authenticated</source>
            <comment>Not logged in to the unit.</comment>
            <translation>Nicht am Gerät angemeldet.</translation>
        </message>
        <message>
            <source>_txt_id_error_connection_lost</source>
            <comment>The connection with the unit is lost.</comment>
            <translation>Die Verbindung zum Gerät ist unterbrochen.</translation>
        </message>
        <message>
            <source>_txt_id_error_dialer_connection</source>
            <comment>No connection with the dialer.</comment>
            <translation>Keine Verbindung zum Wählgerät.</translation>
        </message>
        <message>
            <source>_txt_id_error_in_use</source>
            <comment>The unit is in use by another user.</comment>
            <translation>Das Gerät wird von einem anderen Benutzer verwendet.</translation>
        </message>
        <message>
            <source>_txt_id_error_no_connection</source>
            <comment>No connection.</comment>
            <translation>Keine Verbindung.</translation>
        </message>
        <message>
            <source>_txt_id_error_precondition</source>
            <comment>The unit is not ready for this action.</comment>
            <translation>Das Gerät ist für diese Aktion nicht bereit.</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_not_used</source>
            <comment>Not used</comment>
            <translation>Nicht verwendet</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_pt100</source>
            <comment>3rd wire PT100 input {{mainWireNr}}</comment>
            <translation>3. Draht PT100-Eingang {{mainWireNr}}</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_pwrfail_name</source>
            <comment>Power fail</comment>
            <translation>Netzausfall</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_pwrfail_subtitle</source>
            <comment>Mains power input</comment>
            <translation>Netzspannungseingang</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_syserr_name</source>
            <comment>System failures</comment>
            <translation>Systemstörungen</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_syserr_subtitle</source>
            <comment>Failures of the unit itself</comment>
            <translation>Störungen des Geräts selbst</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_keepalive</source>
            <comment>Keep-alive</comment>
            <translation>Keep-alive</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_keepalive_info</source>
            <comment>Keep-alive time for connection (1-60 min.).</comment>
            <translation>Keep-alive-Zeit der Verbindung (1-60 Min.).</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_password_info</source>
            <comment>MQTT password (0-20 characters).</comment>
            <translation>MQTT-Passwort (0-20 Zeichen).</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_username_info</source>
            <comment>MQTT username (0-20 characters).</comment>
            <translation>MQTT-Benutzername (0-20 Zeichen).</translation>
        </message>
        <message>
            <source>_txt_id_pwr_syserr_err</source>
            <comment>Report failure</comment>
            <translation>Störung melden</translation>
        </message>
        <message>
            <source>_txt_id_pwr_syserr_err_info</source>
            <comment>Should a message be sent when this failure occurs?</comment>
            <translation>Soll eine Meldung gesendet werden, wenn diese Störung auftritt?</translation>
        </message>
        <message>
            <source>_txt_id_refresh_15min</source>
            <comment>15 minutes</comment>
            <translation>15 Minuten</translation>
        </message>
        <message>
            <source>_txt_id_refresh_1min</source>
            <comment>1 minute</comment>
            <translation>1 Minute</translation>
        </message>
        <message>
            <source>_txt_id_refresh_2min</source>
            <comment>2 minutes</comment>
            <translation>2 Minuten</translation>
        </message>
        <message>
            <source>_txt_id_refresh_30sec</source>
            <comment>30 seconds</comment>
            <translation>30 Sekunden</translation>
        </message>
        <message>
            <source>_txt_id_refresh_5min</source>
            <comment>5 minutes</comment>
            <translation>5 Minuten</translation>
        </message>
        <message>
            <source>_txt_id_refresh_auto</source>
            <comment>Automatic refresh</comment>
            <translation>Automatisch aktualisieren</translation>
        </message>
        <message>
            <source>_txt_id_tabbar_callists</source>
            <comment>Call lists</comment>
            <translation>Ruflisten</translation>
        </message>
        <message>
            <source>_txt_id_tabbar_connections</source>
            <comment>Connections</comment>
            <translation>Verbindungen</translation>
        </message>
        <message>
            <source>_txt_id_tabbar_io</source>
            <comment>I/O</comment>
            <translation>E/A</translation>
        </message>
        <message>
            <source>_txt_id_tabbar_modem</source>
            <comment>Modem</comment>
            <translation>Modem</translation>
        </message>
        <message>
            <source>_txt_id_tabbar_status</source>
            <comment>Status</comment>
            <translation>Status</translation>
        </message>
        <message>
            <source>_txt_id_tabbar_system</source>
            <comment>System</comment>
            <translation>System</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srv_subttl</source>
            <comment>Server for data and alarms</comment>
            <translation>Server für Daten und Alarme</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname</source>
            <comment>Datavane</comment>
            <translation>Datavane</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname_custom</source>
            <comment>Custom server</comment>
            <translation>Eigener Server</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname_http_custom</source>
            <comment>Custom HTTP server</comment>
            <translation>Eigener HTTP-Server</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname_mqtt_custom</source>
            <comment>Custom MQTT server</comment>
            <translation>Eigener MQTT-Server</translation>
        </message>
        <message>
            <source>_txt_id_modemset_autologon_hdr</source>
            <comment>Autologon (local &amp; external)</comment>
            <translation>Automatische Anmeldung (lokal &amp; extern)</translation>
        </message>
        <message>
            <source>_txt_id_modemset_autologon_help</source>
            <comment>When enabled a local PLC will automatically connect with an external (SCADA) connection.</comment>
            <translation>Wenn aktiviert, verbindet sich eine lokale SPS automatisch mit einer externen (SCADA-)Verbindung.</translation>
        </message>
        <message>
            <source>_txt_id_modem_not_set_up</source>
            <comment>Not set up</comment>
            <translation>Nicht eingerichtet</translation>
        </message>
        <message>
            <source>_txt_id_modem_subtitle</source>
            <comment>Modem settings</comment>
            <translation>Modemeinstellungen</translation>
        </message>
        <message>
            <source>_txt_id_main_adapt</source>
            <comment>Edit</comment>
            <translation>Bearbeiten</translation>
        </message>
        <message>
            <source>_txt_id_main_cancel</source>
            <comment>Cancel</comment>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>_txt_id_main_confirm</source>
            <comment>Confirm</comment>
            <translation>Bestätigen</translation>
        </message>
        <message>
            <source>_txt_id_mqtt_server_info</source>
            <comment>Settings of the MQTT server.</comment>
            <translation>Einstellungen des MQTT-Servers.</translation>
        </message>
        <message>
            <source>_txt_id_mqtt_server_subttl</source>
            <comment>MQTT server</comment>
            <translation>MQTT-Server</translation>
        </message>
        <message>
            <source>_txt_id_clsdb_clist</source>
            <comment>Call List {{listNr}}</comment>
            <translation>Rufliste {{listNr}}</translation>
        </message>
        <message>
            <source>_txt_id_conn_subtitle</source>
            <comment>Connection settings</comment>
            <translation>Verbindungseinstellungen</translation>
        </message>
        <message>
            <source>_txt_id_gsm_pin_enabled</source>
            <comment>PIN code enabled</comment>
            <translation>PIN-Code aktiviert</translation>
        </message>
        <message>
            <source>_txt_id_hlp_search_dlrs</source>
            <comment>Search the network for dialers.</comment>
            <translation>Das Netzwerk nach Wählgeräten durchsuchen.</translation>
        </message>
        <message>
            <source>_txt_id_invalid_ip_alert</source>
            <comment>Invalid IP address</comment>
            <translation>Ungültige IP-Adresse</translation>
        </message>
        <message>
            <source>_txt_id_io_subtitle</source>
            <comment>Input and output settings</comment>
            <translation>Einstellungen Ein- und Ausgänge</translation>
        </message>
        <message>
            <source>_txt_id_search_dlrs</source>
            <comment>Searching for dialers ...</comment>
            <translation>Suche nach Wählgeräten ...</translation>
        </message>
        <message>
            <source>_txt_id_system_subtitle</source>
            <comment>System settings</comment>
            <translation>Systemeinstellungen</translation>
        </message>
    </context>
</TS>
