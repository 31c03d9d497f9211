<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
    <context>
        <name>TarnMainWindow</name>
        <message>
            <source>Tarn tool</source>
            <translation>Tarn-hulpprogramma</translation>
        </message>
        <message>
            <source>Debug buttons</source>
            <translation>Debugknoppen</translation>
        </message>
        <message>
            <source>Open Url</source>
            <translation>URL openen</translation>
        </message>
        <message>
            <source>Stop Broadcast</source>
            <translation>Broadcast stoppen</translation>
        </message>
        <message>
            <source>Print Nw Interfaces</source>
            <translation>Netwerkadapters tonen</translation>
        </message>
        <message>
            <source>Start Broadcast</source>
            <translation>Broadcast starten</translation>
        </message>
        <message>
            <source>ZEP Updates</source>
            <translation>ZEP-updates</translation>
        </message>
        <message>
            <source>Generate Update *.bat bestanden</source>
            <translation>Update *.bat bestanden maken</translation>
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
            <translation>Locatie:</translation>
        </message>
        <message>
            <source>Type:</source>
            <translation>Type:</translation>
        </message>
        <message>
            <source>Serial nr:</source>
            <translation>Serienr:</translation>
        </message>
        <message>
            <source>IP address:</source>
            <translation>IP-adres:</translation>
        </message>
        <message>
            <source>Mac:</source>
            <translation>Mac:</translation>
        </message>
        <message>
            <source>Commands</source>
            <translation>Commando's</translation>
        </message>
        <message>
            <source>Alarm</source>
            <translation>Alarm</translation>
        </message>
        <message>
            <source>Database</source>
            <translation>Database</translation>
        </message>
        <message>
            <source>Refresh IP</source>
            <translation>IP vernieuwen</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Bijwerken</translation>
        </message>
        <message>
            <source>Restart</source>
            <translation>Herstarten</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Bestand</translation>
        </message>
        <message>
            <source>Configuration</source>
            <translation>Configuratie</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Help</translation>
        </message>
        <message>
            <source>New settings file</source>
            <translation>Nieuw instellingenbestand</translation>
        </message>
        <message>
            <source>Open settings file</source>
            <translation>Instellingenbestand openen</translation>
        </message>
        <message>
            <source>Export Settings</source>
            <translation>Instellingen exporteren</translation>
        </message>
        <message>
            <source>Import Settings</source>
            <translation>Instellingen importeren</translation>
        </message>
        <message>
            <source>Simulate crash</source>
            <translation>Crash simuleren</translation>
        </message>
        <message>
            <source>Exit</source>
            <translation>Afsluiten</translation>
        </message>
        <message>
            <source>Network interface</source>
            <translation>Netwerkadapter</translation>
        </message>
        <message>
            <source>Check for new online versions</source>
            <translation>Online naar nieuwe versies zoeken</translation>
        </message>
        <message>
            <source>Open log file</source>
            <translation>Logbestand openen</translation>
        </message>
        <message>
            <source>Data dir</source>
            <translation>Datamap</translation>
        </message>
        <message>
            <source>About Tarn</source>
            <translation>Over Tarn</translation>
        </message>
        <message>
            <source>Debug server</source>
            <translation>Debugserver</translation>
        </message>
        <message>
            <source>Language</source>
            <translation>Taal</translation>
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
            <translation>Engels</translation>
        </message>
        <message>
            <source>_txt_id_lng_nl</source>
            <translation>Nederlands</translation>
        </message>
        <message>
            <source>_txt_id_lng_de</source>
            <translation>Duits</translation>
        </message>
        <message>
            <source>_txt_id_lng_en</source>
            <comment>English</comment>
            <translation>Engels</translation>
        </message>
        <message>
            <source>_txt_id_lng_nl</source>
            <comment>Dutch</comment>
            <translation>Nederlands</translation>
        </message>
        <message>
            <source>_txt_id_lng_de</source>
            <comment>German</comment>
            <translation>Duits</translation>
        </message>
    </context>
    <context>
        <name>WebViewTranslations</name>
        <message>
            <source>_txt_id_io_in_contact</source>
            <comment>Input - digital contact</comment>
            <translation>Ingang - digitaal contact</translation>
        </message>
        <message>
            <source>_txt_id_io_in_dig_contact_volt</source>
            <comment>Input - digital voltage 5-24V</comment>
            <translation>Ingang - digitale spanning 5-24V</translation>
        </message>
        <message>
            <source>_txt_id_io_in_analog_volt</source>
            <comment>Input - analog 0-10 V</comment>
            <translation>Ingang - analoog 0-10 V</translation>
        </message>
        <message>
            <source>_txt_id_io_in_analog_current</source>
            <comment>Input - analog 4-20 mA</comment>
            <translation>Ingang - analoog 4-20 mA</translation>
        </message>
        <message>
            <source>_txt_id_io_in_pt100_2w</source>
            <comment>Input - PT100 2 wire</comment>
            <translation>Ingang - PT100 2-draads</translation>
        </message>
        <message>
            <source>_txt_id_io_in_pt100_3w_measure</source>
            <comment>Input - PT100 3 input wire</comment>
            <translation>Ingang - PT100 3-draads</translation>
        </message>
        <message>
            <source>_txt_id_io_in_pt100_3w_input</source>
            <comment>Input - PT100 3 input wire</comment>
            <translation>Ingang - PT100 3-draads</translation>
        </message>
        <message>
            <source>_txt_id_io_out_oc</source>
            <comment>Output - open collector</comment>
            <translation>Uitgang - open collector</translation>
        </message>
        <message>
            <source>_txt_id_io_rel_out</source>
            <comment>Output - relay</comment>
            <translation>Uitgang - relais</translation>
        </message>
        <message>
            <source>_txt_id_io_normal_closed</source>
            <comment>Normal closed (NC)</comment>
            <translation>Normaal gesloten (NC)</translation>
        </message>
        <message>
            <source>_txt_id_io_normal_open</source>
            <comment>Normal open (NO)</comment>
            <translation>Normaal open (NO)</translation>
        </message>
        <message>
            <source>_txt_id_io_volt_normal_closed</source>
            <comment>Active</comment>
            <translation>Actief</translation>
        </message>
        <message>
            <source>_txt_id_io_volt_normal_open</source>
            <comment>Idle</comment>
            <translation>Rust</translation>
        </message>
        <message>
            <source>_txt_id_sierr_pwrfail</source>
            <comment>Power fail</comment>
            <translation>Netspanning weg</translation>
        </message>
        <message>
            <source>_txt_id_sierr_ethfail</source>
            <comment>Ethernet fail</comment>
            <translation>Ethernetstoring</translation>
        </message>
        <message>
            <source>_txt_id_sierr_gprsfail</source>
            <comment>GSM / GPRS connection fail</comment>
            <translation>Storing GSM / GPRS-verbinding</translation>
        </message>
        <message>
            <source>_txt_id_sierr_sim_fail</source>
            <comment>SIM fail</comment>
            <translation>SIM-storing</translation>
        </message>
        <message>
            <source>_txt_id_sierr_pin_fail</source>
            <comment>PIN fail</comment>
            <translation>PIN-storing</translation>
        </message>
        <message>
            <source>_txt_id_sierr_puk_fail</source>
            <comment>PUK fail</comment>
            <translation>PUK-storing</translation>
        </message>
        <message>
            <source>_txt_id_sierr_smsc_fail</source>
            <comment>SMS Centre fail</comment>
            <translation>Storing SMS-centrale</translation>
        </message>
        <message>
            <source>_txt_id_sierr_noantlvl_fail</source>
            <comment>No antenna level</comment>
            <translation>Geen antenneniveau</translation>
        </message>
        <message>
            <source>_txt_id_sierr_srvunr_fail</source>
            <comment>Server connection fail</comment>
            <translation>Storing serververbinding</translation>
        </message>
        <message>
            <source>_txt_id_sierr_inpovl_fail</source>
            <comment>Input overload</comment>
            <translation>Ingang overbelast</translation>
        </message>
        <message>
            <source>_txt_id_sierr_nonrscpld_fail</source>
            <comment>No telephone numbers coupled</comment>
            <translation>Geen telefoonnummers gekoppeld</translation>
        </message>
        <message>
            <source>_txt_id_sierr_new_sw</source>
            <comment>New software available</comment>
            <translation>Nieuwe software beschikbaar</translation>
        </message>
        <message>
            <source>_txt_id_sierr_ethfail_help</source>
            <comment>Connection problems via ethernet (this message only via GPRS).</comment>
            <translation>Verbindingsproblemen via ethernet (dit bericht alleen via GPRS).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_gprsfail_help</source>
            <comment>Connection problems mobile network (this message only via ethernet).</comment>
            <translation>Verbindingsproblemen mobiel netwerk (dit bericht alleen via ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_sim_fail_help</source>
            <comment>Problems with the SIM card (this message only via ethernet)</comment>
            <translation>Problemen met de SIM-kaart (dit bericht alleen via ethernet)</translation>
        </message>
        <message>
            <source>_txt_id_sierr_pin_fail_help</source>
            <comment>Wrong PIN code on the SIM card (this message only via ethernet).</comment>
            <translation>Verkeerde PIN-code op de SIM-kaart (dit bericht alleen via ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_puk_fail_help</source>
            <comment>PUK code required (this message only via ethernet).</comment>
            <translation>PUK-code vereist (dit bericht alleen via ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_smsc_fail_help</source>
            <comment>Faulty service center number on the SIM card. This is needed for sending text messages (this message only via ethernet).</comment>
            <translation>Verkeerd nummer van de SMS-centrale op de SIM-kaart. Dit is nodig voor het versturen van SMS-berichten (dit bericht alleen via ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_noantlvl_fail_help</source>
            <comment>Mobile antenna signal is not strong enough (this message only via ethernet).</comment>
            <translation>Het signaal van de mobiele antenne is niet sterk genoeg (dit bericht alleen via ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_srvunr_fail_help</source>
            <comment>The server is not available (this message only via GPRS).</comment>
            <translation>De server is niet bereikbaar (dit bericht alleen via GPRS).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_inpovl_fail_help</source>
            <comment>The input is not set correctly.</comment>
            <translation>De ingang is niet juist ingesteld.</translation>
        </message>
        <message>
            <source>_txt_id_sierr_nonrscpld_fail_help</source>
            <comment>The call lists are empty. There can not be texted (this message is sent only to the connected server and displayed in this program)</comment>
            <translation>De belijsten zijn leeg. Er kan niet ge-sms't worden (dit bericht wordt alleen naar de verbonden server gestuurd en in dit programma getoond)</translation>
        </message>
        <message>
            <source>_txt_id_sierr_new_sw_help</source>
            <comment>The detector can be updated with new firmware.</comment>
            <translation>De melder kan worden bijgewerkt met nieuwe firmware.</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_1200</source>
            <comment>1200 baud</comment>
            <translation>1200 baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_2400</source>
            <comment>2400 baud</comment>
            <translation>2400 baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_4800</source>
            <comment>4800 baud</comment>
            <translation>4800 baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_9600</source>
            <comment>9600 baud</comment>
            <translation>9600 baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_14400</source>
            <comment>14400 baud</comment>
            <translation>14400 baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_19200</source>
            <comment>19200 baud</comment>
            <translation>19200 baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_38400</source>
            <comment>38400 baud</comment>
            <translation>38400 baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_57600</source>
            <comment>57600 baud</comment>
            <translation>57600 baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_br_115200</source>
            <comment>115200 baud</comment>
            <translation>115200 baud</translation>
        </message>
        <message>
            <source>_txt_id_rs232_par_8n1</source>
            <comment>8N1 - 8 bits, no parity, 1 stop bit</comment>
            <translation>8N1 - 8 bits, geen pariteit, 1 stopbit</translation>
        </message>
        <message>
            <source>_txt_id_rs232_par_7e1</source>
            <comment>7E1 - 7 bits, even parity, 1 stop bit</comment>
            <translation>7E1 - 7 bits, even pariteit, 1 stopbit</translation>
        </message>
        <message>
            <source>_txt_id_rs232_par_7o1</source>
            <comment>7O1 - 7 bits, odd parity, 1 stop bit</comment>
            <translation>7O1 - 7 bits, oneven pariteit, 1 stopbit</translation>
        </message>
        <message>
            <source>_txt_id_rs232_par_7n1</source>
            <comment>7N1 - 7 bits, no parity, 1 stop bit</comment>
            <translation>7N1 - 7 bits, geen pariteit, 1 stopbit</translation>
        </message>
        <message>
            <source>_txt_id_mod_ctp_transparent</source>
            <comment>Transparent</comment>
            <translation>Transparant</translation>
        </message>
        <message>
            <source>_txt_id_mod_ctp_autologon</source>
            <comment>Auto logon</comment>
            <translation>Automatisch aanmelden</translation>
        </message>
        <message>
            <source>_txt_id_mod_ctp_contact_only</source>
            <comment>Contact only</comment>
            <translation>Alleen contact</translation>
        </message>
        <message>
            <source>_txt_id_io_puls_mode_1</source>
            <comment>Minimum pulse width 1.2 ms</comment>
            <translation>Minimale pulsbreedte 1.2 ms</translation>
        </message>
        <message>
            <source>_txt_id_io_puls_mode_2</source>
            <comment>Minimum pulse width 20 ms</comment>
            <translation>Minimale pulsbreedte 20 ms</translation>
        </message>
        <message>
            <source>_txt_id_io_puls_mode_3</source>
            <comment>Minimum pulse width 100 ms</comment>
            <translation>Minimale pulsbreedte 100 ms</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act</source>
            <comment>Alarm text</comment>
            <translation>Alarmtekst</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act_alert</source>
            <comment>Text can be up to 15 characters long</comment>
            <translation>Tekst mag maximaal 15 tekens lang zijn</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act_info</source>
            <comment>Text in alarm message, it is eg shown in SMS messages. Up to 15 characters.</comment>
            <translation>Tekst in het alarmbericht, bijvoorbeeld getoond in SMS-berichten. Maximaal 15 tekens.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act_ph</source>
            <comment>Alarm</comment>
            <translation>Alarm</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_idle</source>
            <comment>Recovery text</comment>
            <translation>Hersteltekst</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_idle_info</source>
            <comment>Text at recover of the alarm, it is eg shown in SMS messages. Up to 15 characters.</comment>
            <translation>Tekst bij herstel van het alarm, bijvoorbeeld getoond in SMS-berichten. Maximaal 15 tekens.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_idle_ph</source>
            <comment>Recovered</comment>
            <translation>Hersteld</translation>
        </message>
        <message>
            <source>_txt_id_sysset_au</source>
            <comment>Automatic update</comment>
            <translation>Automatisch bijwerken</translation>
        </message>
        <message>
            <source>_txt_id_sysset_au_info</source>
            <comment>Install new firmware automatically when it is available.</comment>
            <translation>Nieuwe firmware automatisch installeren zodra die beschikbaar is.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto</source>
            <comment>Reconnect timeout</comment>
            <translation>Time-out opnieuw verbinden</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto_alert</source>
            <comment>Invalid timeout (minimum 0 to 900)</comment>
            <translation>Ongeldige time-out (minimaal 0 tot 900)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto_info</source>
            <comment>Time after which a lost connection is set up again (0-900 min.).</comment>
            <translation>Tijd waarna een verbroken verbinding opnieuw wordt opgebouwd (0-900 min.).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto_nedt</source>
            <comment>{{reconnectTimeout}} min.</comment>
            <translation>{{reconnectTimeout}} min.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto_ph</source>
            <comment>0</comment>
            <translation>0</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto</source>
            <comment>Data response timeout</comment>
            <translation>Time-out dataantwoord</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto_alert</source>
            <comment>Invalid timeout (minimum 0 up to 5400)</comment>
            <translation>Ongeldige time-out (minimaal 0 tot 5400)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto_info</source>
            <comment>Time to wait for an answer to sent data (0-5400).</comment>
            <translation>Wachttijd op een antwoord op verzonden data (0-5400).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto_nedt</source>
            <comment>{{dataRespTimeout}} min.</comment>
            <translation>{{dataRespTimeout}} min.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto_ph</source>
            <comment>0</comment>
            <translation>0</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_language</source>
            <comment>Language</comment>
            <translation>Taal</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato</source>
            <comment>IP inactivity timeout</comment>
            <translation>Time-out IP-inactiviteit</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_alert</source>
            <comment>Invalid timeout (minimum 0 up to 1500)</comment>
            <translation>Ongeldige time-out (minimaal 0 tot 1500)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_edt</source>
            <comment>hour.</comment>
            <translation>uur.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_info</source>
            <comment>Time without IP traffic after which the connection is closed (0-1500 hours).</comment>
            <translation>Tijd zonder IP-verkeer waarna de verbinding wordt gesloten (0-1500 uur).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_nedt</source>
            <comment>{{ipInactivityTimeout}} hour.</comment>
            <translation>{{ipInactivityTimeout}} uur.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_ph</source>
            <comment>0</comment>
            <translation>0</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm</source>
            <comment>Location name</comment>
            <translation>Locatienaam</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm_alert</source>
            <comment>Location name can be up to 40 characters long</comment>
            <translation>Locatienaam mag maximaal 40 tekens lang zijn</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm_info</source>
            <comment>Name of the dialer or location, it will be shown in the alarm messages. Maximum 40 characters.</comment>
            <translation>Naam van de kiezer of locatie, deze wordt getoond in de alarmberichten. Maximaal 40 tekens.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm_ph</source>
            <comment>Location</comment>
            <translation>Locatie</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_act</source>
            <comment>Ethernet active</comment>
            <translation>Ethernet actief</translation>
        </message>
        <message>
            <source>_txt_id_system_subtitle</source>
            <comment>Communication</comment>
            <translation>Communicatie</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_comm_extwan</source>
            <comment>External (WAN)</comment>
            <translation>Extern (WAN)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_comm_info</source>
            <comment>How does the unit communicate via ethernet?</comment>
            <translation>Hoe communiceert het apparaat via ethernet?</translation>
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
            <translation>Netwerkinstellingen automatisch ophalen van een DHCP-server.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_dns</source>
            <comment>DNS server</comment>
            <translation>DNS-server</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_dns_info</source>
            <comment>Address of the name server.</comment>
            <translation>Adres van de naamserver.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_gw</source>
            <comment>Gateway</comment>
            <translation>Gateway</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_gw_info</source>
            <comment>Address of the default gateway.</comment>
            <translation>Adres van de standaardgateway.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_info</source>
            <comment>Settings of the ethernet connection.</comment>
            <translation>Instellingen van de ethernetverbinding.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_ip</source>
            <comment>IP address</comment>
            <translation>IP-adres</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_ip_info</source>
            <comment>IP address of the unit in the network.</comment>
            <translation>IP-adres van het apparaat in het netwerk.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_snm</source>
            <comment>Subnet mask</comment>
            <translation>Subnetmasker</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_snm_info</source>
            <comment>Subnet mask of the network.</comment>
            <translation>Subnetmasker van het netwerk.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_fact_dflt_info</source>
            <comment>Return all settings of the unit to their factory values.</comment>
            <translation>Alle instellingen van het apparaat terugzetten naar de fabriekswaarden.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_fact_dflt_nm</source>
            <comment>Factory settings</comment>
            <translation>Fabrieksinstellingen</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_act</source>
            <comment>Mobile data active</comment>
            <translation>Mobiele data actief</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn</source>
            <comment>APN</comment>
            <translation>APN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn_alert</source>
            <comment>Invalid APN, max 40 characters</comment>
            <translation>Ongeldige APN, maximaal 40 tekens</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn_info</source>
            <comment>Access point name of the mobile provider.</comment>
            <translation>Naam van het toegangspunt van de mobiele provider.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn_ph</source>
            <comment>internet</comment>
            <translation>internet</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_disc_at_alrm</source>
            <comment>Disconnect at alarm</comment>
            <translation>Verbreken bij alarm</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_disc_at_alrm_info</source>
            <comment>Close the data connection while an alarm is reported.</comment>
            <translation>De dataverbinding sluiten terwijl een alarm wordt gemeld.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_info</source>
            <comment>Settings of the mobile data connection.</comment>
            <translation>Instellingen van de mobiele dataverbinding.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_pwd_alert</source>
            <comment>Invalid password, max 20 characters</comment>
            <translation>Ongeldig wachtwoord, maximaal 20 tekens</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_pwd_info</source>
            <comment>Password of the mobile data connection.</comment>
            <translation>Wachtwoord van de mobiele dataverbinding.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_off_klr</source>
            <comment>Disabled, at modem config</comment>
            <translation>Uitgeschakeld, bij modemconfiguratie</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_on_klr</source>
            <comment>Enabled, at modem config</comment>
            <translation>Ingeschakeld, bij modemconfiguratie</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user</source>
            <comment>Username</comment>
            <translation>Gebruikersnaam</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user_alert</source>
            <comment>Invalid username, max 20 characters</comment>
            <translation>Ongeldige gebruikersnaam, maximaal 20 tekens</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user_info</source>
            <comment>Username of the mobile data connection.</comment>
            <translation>Gebruikersnaam van de mobiele dataverbinding.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user_ph</source>
            <comment>username</comment>
            <translation>gebruikersnaam</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_act</source>
            <comment>GSM active</comment>
            <translation>GSM actief</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_change_pin</source>
            <comment>Change PIN</comment>
            <translation>PIN wijzigen</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_info</source>
            <comment>Settings of the GSM connection.</comment>
            <translation>Instellingen van de GSM-verbinding.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_newpin</source>
            <comment>New PIN</comment>
            <translation>Nieuwe PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_newpin_info</source>
            <comment>Enter the new PIN code (4 digits).</comment>
            <translation>Voer de nieuwe PIN-code in (4 cijfers).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_newpin_ph</source>
            <comment>new PIN</comment>
            <translation>nieuwe PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin</source>
            <comment>PIN</comment>
            <translation>PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_alert</source>
            <comment>PIN invalid</comment>
            <translation>PIN ongeldig</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_info</source>
            <comment>PIN code of the SIM card.</comment>
            <translation>PIN-code van de SIM-kaart.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_ph</source>
            <comment>PIN</comment>
            <translation>PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_restart</source>
            <comment>The unit restarts to use the new PIN.</comment>
            <translation>Het apparaat herstart om de nieuwe PIN te gebruiken.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_providercode</source>
            <comment>Provider code</comment>
            <translation>Providercode</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_providercode_alert</source>
            <comment>Invalid provider code, max 6 numbers</comment>
            <translation>Ongeldige providercode, maximaal 6 cijfers</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_providercode_info</source>
            <comment>Code of the mobile provider to use.</comment>
            <translation>Code van de te gebruiken mobiele provider.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk</source>
            <comment>PUK</comment>
            <translation>PUK</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_alert</source>
            <comment>PUK invalid</comment>
            <translation>PUK ongeldig</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_info</source>
            <comment>PUK code of the SIM card (8 digits).</comment>
            <translation>PUK-code van de SIM-kaart (8 cijfers).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_needed</source>
            <comment>The SIM card is blocked, the PUK code is needed.</comment>
            <translation>De SIM-kaart is geblokkeerd, de PUK-code is nodig.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_ph</source>
            <comment>PUK</comment>
            <translation>PUK</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_same_pin</source>
            <comment>The new PIN is the same as the current PIN.</comment>
            <translation>De nieuwe PIN is gelijk aan de huidige PIN.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_set_pin</source>
            <comment>Set PIN</comment>
            <translation>PIN instellen</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_set_puk</source>
            <comment>Enter PUK</comment>
            <translation>PUK invoeren</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_sms</source>
            <comment>SMS</comment>
            <translation>SMS</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_sms_info</source>
            <comment>Send alarm messages by SMS.</comment>
            <translation>Alarmberichten per SMS versturen.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_sms_info_klt</source>
            <comment>Send alarm messages by SMS to the call lists.</comment>
            <translation>Alarmberichten per SMS naar de belijsten versturen.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_input_delay</source>
            <comment>Input delay</comment>
            <translation>Ingangsvertraging</translation>
        </message>
        <message>
            <source>_txt_id_sysset_mobile_phone</source>
            <comment>Mobile phone</comment>
            <translation>Mobiele telefoon</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc</source>
            <comment>Periodic check</comment>
            <translation>Periodieke controle</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_alert</source>
            <comment>Pick an interval, between 1 and 24 hours</comment>
            <translation>Kies een interval tussen 1 en 24 uur</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_hours</source>
            <comment>{{num}} hours</comment>
            <translation>{{num}} uur</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_info</source>
            <comment>Send a report at a fixed interval to show that the unit works.</comment>
            <translation>Op een vast interval een melding sturen om te tonen dat het apparaat werkt.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_telnr</source>
            <comment>Telephone number</comment>
            <translation>Telefoonnummer</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_telnr_info</source>
            <comment>Number that receives the periodic report.</comment>
            <translation>Nummer dat de periodieke melding ontvangt.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text</source>
            <comment>Message text</comment>
            <translation>Berichttekst</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text_alert</source>
            <comment>Message text is required, max 48 characters</comment>
            <translation>Berichttekst is verplicht, maximaal 48 tekens</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text_default</source>
            <comment>{{num}} hours report</comment>
            <translation>{{num}} uur melding</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text_info</source>
            <comment>Text of the periodic report.</comment>
            <translation>Tekst van de periodieke melding.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_time</source>
            <comment>Time</comment>
            <translation>Tijd</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_time_alert</source>
            <comment>Enter a correct time, between 00:00 and 23:59</comment>
            <translation>Voer een juiste tijd in, tussen 00:00 en 23:59</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_time_info</source>
            <comment>Time of the first periodic report.</comment>
            <translation>Tijdstip van de eerste periodieke melding.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pr</source>
            <comment>Power recovery report</comment>
            <translation>Melding netspanningsherstel</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pr_info</source>
            <comment>Report when the mains power has returned.</comment>
            <translation>Melden wanneer de netspanning is hersteld.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_ps</source>
            <comment>Power supply</comment>
            <translation>Voeding</translation>
        </message>
        <message>
            <source>_txt_id_sysset_ps_info</source>
            <comment>How the unit is powered.</comment>
            <translation>Hoe het apparaat gevoed wordt.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt</source>
            <comment>Temperature unit</comment>
            <translation>Temperatuureenheid</translation>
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
            <translation>Eenheid waarin temperaturen worden getoond.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt_invalid</source>
            <comment>Invalid temperature unit</comment>
            <translation>Ongeldige temperatuureenheid</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt_k</source>
            <comment>Kelvin</comment>
            <translation>Kelvin</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd</source>
            <comment>Password</comment>
            <translation>Wachtwoord</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_alert</source>
            <comment>Invalid password, minimum 4 maximum 11 characters</comment>
            <translation>Ongeldig wachtwoord, minimaal 4 maximaal 11 tekens</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em</source>
            <comment>Email address</comment>
            <translation>E-mailadres</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em_alert</source>
            <comment>Invalid email address</comment>
            <translation>Ongeldig e-mailadres</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em_info</source>
            <comment>Address that receives a temporary password when the password is forgotten.</comment>
            <translation>Adres dat een tijdelijk wachtwoord ontvangt als het wachtwoord vergeten is.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em_ph</source>
            <comment>name@example.com</comment>
            <translation>naam@voorbeeld.nl</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn</source>
            <comment>Telephone number</comment>
            <translation>Telefoonnummer</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn_alert</source>
            <comment>Wrong number (should start with + followed by up to 15 numbers)</comment>
            <translation>Verkeerd nummer (moet beginnen met + gevolgd door maximaal 15 cijfers)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn_info</source>
            <comment>Number that receives a temporary password by SMS when the password is forgotten.</comment>
            <translation>Nummer dat per SMS een tijdelijk wachtwoord ontvangt als het wachtwoord vergeten is.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn_ph</source>
            <comment>+31612345678</comment>
            <translation>+31612345678</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_info_1</source>
            <comment>Protect the settings of the unit with a password.</comment>
            <translation>Bescherm de instellingen van het apparaat met een wachtwoord.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_info_2</source>
            <comment>Where can a temporary password be sent when the password is forgotten?</comment>
            <translation>Waar kan een tijdelijk wachtwoord naartoe als het wachtwoord vergeten is?</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_ph</source>
            <comment>password</comment>
            <translation>wachtwoord</translation>
        </message>
        <message>
            <source>_txt_id_sysset_remote_conn</source>
            <comment>Remote connection</comment>
            <translation>Verbinding op afstand</translation>
        </message>
        <message>
            <source>_txt_id_sysset_remote_disabled_both</source>
            <comment>Ethernet and mobile data are both disabled: the unit cannot be reached remotely.</comment>
            <translation>Ethernet en mobiele data zijn beide uitgeschakeld: het apparaat is niet op afstand bereikbaar.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_aa</source>
            <comment>Auto answer</comment>
            <translation>Automatisch antwoorden</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_aa_info</source>
            <comment>Answer incoming calls automatically.</comment>
            <translation>Inkomende oproepen automatisch beantwoorden.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_br</source>
            <comment>Baud rate</comment>
            <translation>Baudrate</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_br_info</source>
            <comment>Speed of the serial port.</comment>
            <translation>Snelheid van de seriële poort.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_dtr</source>
            <comment>DTR</comment>
            <translation>DTR</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_dtr_info</source>
            <comment>Use the DTR line of the serial port.</comment>
            <translation>De DTR-lijn van de seriële poort gebruiken.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_ech</source>
            <comment>Echo</comment>
            <translation>Echo</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_ech_info</source>
            <comment>Echo the received characters.</comment>
            <translation>Ontvangen tekens terugsturen.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_hs</source>
            <comment>Handshake</comment>
            <translation>Handshake</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_hs_info</source>
            <comment>Hardware flow control of the serial port.</comment>
            <translation>Hardwarematige datastroombesturing van de seriële poort.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_info</source>
            <comment>Settings of the serial port.</comment>
            <translation>Instellingen van de seriële poort.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_mdrsp</source>
            <comment>Modem responses</comment>
            <translation>Modemantwoorden</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_mdrsp_info</source>
            <comment>Send modem responses to the connected device.</comment>
            <translation>Modemantwoorden naar het aangesloten apparaat sturen.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_me</source>
            <comment>Modem emulation</comment>
            <translation>Modememulatie</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_me_info</source>
            <comment>The unit behaves as a Hayes modem on the serial port.</comment>
            <translation>Het apparaat gedraagt zich als Hayes-modem op de seriële poort.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_par</source>
            <comment>Parameters</comment>
            <translation>Parameters</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_par_info</source>
            <comment>Data bits, parity and stop bits of the serial port.</comment>
            <translation>Databits, pariteit en stopbits van de seriële poort.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod</source>
            <comment>Response mode</comment>
            <translation>Antwoordmodus</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod_info</source>
            <comment>Form of the modem responses.</comment>
            <translation>Vorm van de modemantwoorden.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod_num</source>
            <comment>Numeric</comment>
            <translation>Numeriek</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod_txt</source>
            <comment>Text</comment>
            <translation>Tekst</translation>
        </message>
        <message>
            <source>_txt_id_ioset_clnt_contact</source>
            <comment>Client contact</comment>
            <translation>Klantcontact</translation>
        </message>
        <message>
            <source>_txt_id_ioset_clnt_contact_info</source>
            <comment>Report this input to the client contact.</comment>
            <translation>Deze ingang melden aan het klantcontact.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_cooling_period</source>
            <comment>Cooling period</comment>
            <translation>Afkoelperiode</translation>
        </message>
        <message>
            <source>_txt_id_ioset_cooling_period_info</source>
            <comment>Time the input needs to cool down before it is checked again.</comment>
            <translation>Tijd die de ingang nodig heeft om af te koelen voordat hij opnieuw wordt gecontroleerd.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_disable_pump</source>
            <comment>Disable pump</comment>
            <translation>Pomp uitschakelen</translation>
        </message>
        <message>
            <source>_txt_id_ioset_disable_pump_info</source>
            <comment>Switch the pump off when this input is in alarm.</comment>
            <translation>De pomp uitschakelen als deze ingang in alarm is.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_external_alarm_light</source>
            <comment>External alarm light</comment>
            <translation>Extern alarmlicht</translation>
        </message>
        <message>
            <source>_txt_id_ioset_external_alarm_light_info</source>
            <comment>Switch on the external alarm light when this input is in alarm.</comment>
            <translation>Het externe alarmlicht inschakelen als deze ingang in alarm is.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_in_pulse</source>
            <comment>Pulse input</comment>
            <translation>Pulsingang</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_calc</source>
            <comment>Conversion</comment>
            <translation>Omrekening</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay</source>
            <comment>Delay</comment>
            <translation>Vertraging</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay_alert</source>
            <comment>Only numbers from 0 to 3600 permitted.</comment>
            <translation>Alleen getallen van 0 tot 3600 toegestaan.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay_info</source>
            <comment>Delay time before an alarm is reported (0-3600 sec)</comment>
            <translation>Vertragingstijd voordat een alarm wordt gemeld (0-3600 sec)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay_sec</source>
            <comment>sec.</comment>
            <translation>sec.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay_sec_nr</source>
            <comment>{{delay}} sec.</comment>
            <translation>{{delay}} sec.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delta_t</source>
            <comment>Temperature correction</comment>
            <translation>Temperatuurcorrectie</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delta_t_alert</source>
            <comment>A value between -50 and +50.</comment>
            <translation>Een waarde tussen -50 en +50.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delta_t_info</source>
            <comment>What is the difference between the measured temperature and the actual temperature in {{unitName}}?</comment>
            <translation>Wat is het verschil tussen de gemeten temperatuur en de werkelijke temperatuur in {{unitName}}?</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_log_intv</source>
            <comment>Log interval</comment>
            <translation>Loginterval</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_log_intv_alert</source>
            <comment>Choose a value from 0 up to 65 000 sec.</comment>
            <translation>Kies een waarde van 0 tot 65 000 sec.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_log_intv_info</source>
            <comment>Interval at which the value of the input is logged (0-65000 sec).</comment>
            <translation>Interval waarmee de waarde van de ingang wordt gelogd (0-65000 sec).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt1</source>
            <comment>Point 1</comment>
            <translation>Punt 1</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt1_2_info</source>
            <comment>Two points that convert the measured value into the shown value.</comment>
            <translation>Twee punten die de gemeten waarde omrekenen naar de getoonde waarde.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt1_alert</source>
            <comment>Value ({{electrType}}) of point 1 should be less than point 2. Only values from 0 to 10 are allowed.</comment>
            <translation>Waarde ({{electrType}}) van punt 1 moet kleiner zijn dan punt 2. Alleen waarden van 0 tot 10 zijn toegestaan.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt2</source>
            <comment>Point 2</comment>
            <translation>Punt 2</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt2_alert</source>
            <comment>The calculated value of point 2 must be greater then the value of point 1. The range is from -1000000 to +1000000.</comment>
            <translation>De berekende waarde van punt 2 moet groter zijn dan de waarde van punt 1. Het bereik is van -1000000 tot +1000000.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pulse</source>
            <comment>Pulse duration</comment>
            <translation>Pulsduur</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pulse_alert</source>
            <comment>Choose a value of 0 to a maximum of 99 sec.</comment>
            <translation>Kies een waarde van 0 tot maximaal 99 sec.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pulse_info</source>
            <comment>Duration of the output pulse (0-99 sec).</comment>
            <translation>Duur van de uitgangspuls (0-99 sec).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_recover</source>
            <comment>Recovery Reporting</comment>
            <translation>Herstelmelding</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_recover_info</source>
            <comment>Should a recovery message sent after the alarm has been restored?</comment>
            <translation>Moet er een herstelmelding worden verstuurd nadat het alarm is hersteld?</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr1_name</source>
            <comment>Threshold 1</comment>
            <translation>Drempel 1</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr2_name</source>
            <comment>Threshold 2</comment>
            <translation>Drempel 2</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_act</source>
            <comment>Alarm above</comment>
            <translation>Alarm boven</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_alarm_txt</source>
            <comment>Report text</comment>
            <translation>Meldtekst</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_alarm_txt_alert</source>
            <comment>Report text is required and can be up to 24 characters long.</comment>
            <translation>Meldtekst is verplicht en mag maximaal 24 tekens lang zijn.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_alert</source>
            <comment>Threshold must be within range of conversion point ({{unitMinScope}} - {{unitMaxScope}}).</comment>
            <translation>Drempel moet binnen het bereik van het omrekenpunt liggen ({{unitMinScope}} - {{unitMaxScope}}).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_inact</source>
            <comment>Alarm below</comment>
            <translation>Alarm onder</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_info</source>
            <comment>Value at which the input reports an alarm.</comment>
            <translation>Waarde waarbij de ingang een alarm meldt.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_no</source>
            <comment>No</comment>
            <translation>Nee</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_off</source>
            <comment>Disabled</comment>
            <translation>Uitgeschakeld</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_on</source>
            <comment>Enabled</comment>
            <translation>Ingeschakeld</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_yes</source>
            <comment>Yes</comment>
            <translation>Ja</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit</source>
            <comment>Unit</comment>
            <translation>Eenheid</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit_alert</source>
            <comment>Delay time before an alarm is reported (0-3600 sec)</comment>
            <translation>Vertragingstijd voordat een alarm wordt gemeld (0-3600 sec)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit_info</source>
            <comment>Unit of the shown value.</comment>
            <translation>Eenheid van de getoonde waarde.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit_ph</source>
            <comment>bar</comment>
            <translation>bar</translation>
        </message>
        <message>
            <source>_txt_id_ioset_inv_name</source>
            <comment>Invalid name (maximum 48 characters)</comment>
            <translation>Ongeldige naam (maximaal 48 tekens)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_max_thermal_failures</source>
            <comment>Maximum thermal failures</comment>
            <translation>Maximaal aantal thermische storingen</translation>
        </message>
        <message>
            <source>_txt_id_ioset_max_thermal_failures_info</source>
            <comment>Number of thermal failures after which the input stays in alarm.</comment>
            <translation>Aantal thermische storingen waarna de ingang in alarm blijft.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_max_thermal_failures_times</source>
            <comment>times</comment>
            <translation>keer</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name</source>
            <comment>Name</comment>
            <translation>Naam</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name_info</source>
            <comment>Name of the input, it is shown in the alarm messages.</comment>
            <translation>Naam van de ingang, deze wordt getoond in de alarmberichten.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name_obliged</source>
            <comment>A name is required</comment>
            <translation>Een naam is verplicht</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name_ph</source>
            <comment>Input name</comment>
            <translation>Naam ingang</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl</source>
            <comment>No call list coupled</comment>
            <translation>Geen belijst gekoppeld</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_io</source>
            <comment>Couple this input to a call list to report its alarms.</comment>
            <translation>Koppel deze ingang aan een belijst om de alarmen te melden.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_net</source>
            <comment>Couple a call list to the network connection.</comment>
            <translation>Koppel een belijst aan de netwerkverbinding.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_sys</source>
            <comment>Couple a call list to the system inputs.</comment>
            <translation>Koppel een belijst aan de systeemingangen.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_sys_klr</source>
            <comment>Couple a connection to the system inputs.</comment>
            <translation>Koppel een verbinding aan de systeemingangen.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_klr</source>
            <comment>No connection coupled</comment>
            <translation>Geen verbinding gekoppeld</translation>
        </message>
        <message>
            <source>_txt_id_ioset_not_usable</source>
            <comment>Not usable</comment>
            <translation>Niet bruikbaar</translation>
        </message>
        <message>
            <source>_txt_id_ioset_not_usable_info</source>
            <comment>This input is used by the 3rd wire of the PT100 input (input {{mainWireNr}}).</comment>
            <translation>Deze ingang wordt gebruikt door de 3e draad van de PT100-ingang (ingang {{mainWireNr}}).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pt100_calc</source>
            <comment>PT100 correction</comment>
            <translation>PT100-correctie</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_alert</source>
            <comment>Choose a pulse mode</comment>
            <translation>Kies een pulsmodus</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_fast</source>
            <comment>Fast (1.2 ms)</comment>
            <translation>Snel (1.2 ms)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_hdr</source>
            <comment>Pulse mode</comment>
            <translation>Pulsmodus</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_info</source>
            <comment>Minimum width of a pulse that is counted.</comment>
            <translation>Minimale breedte van een puls die wordt geteld.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_invalid</source>
            <comment>Invalid pulse mode</comment>
            <translation>Ongeldige pulsmodus</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_medium</source>
            <comment>Medium (20 ms)</comment>
            <translation>Middel (20 ms)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_slow</source>
            <comment>Slow (100 ms)</comment>
            <translation>Langzaam (100 ms)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pwr_fail_name_info</source>
            <comment>Name of the power failure input, it is shown in the alarm messages.</comment>
            <translation>Naam van de netspanningsingang, deze wordt getoond in de alarmberichten.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pwr_fail_name_ph</source>
            <comment>Power fail</comment>
            <translation>Netspanning weg</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type</source>
            <comment>Type</comment>
            <translation>Type</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_3rd_wire</source>
            <comment>Place the 3rd wire PT100 input on input {{locThrdWire}}</comment>
            <translation>Plaats de 3e draad van de PT100-ingang op ingang {{locThrdWire}}</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_contact</source>
            <comment>Contact</comment>
            <translation>Contact</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_contact_info</source>
            <comment>Alarm on an open or closed contact.</comment>
            <translation>Alarm bij een open of gesloten contact.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_info</source>
            <comment>Kind of the input or output.</comment>
            <translation>Soort van de in- of uitgang.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_no</source>
            <comment>No</comment>
            <translation>Nee</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_pulse</source>
            <comment>Pulse</comment>
            <translation>Puls</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_pulse_info</source>
            <comment>Counts the pulses on the input.</comment>
            <translation>Telt de pulsen op de ingang.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt</source>
            <comment>Voltage</comment>
            <translation>Spanning</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt_act</source>
            <comment>Active</comment>
            <translation>Actief</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt_idle</source>
            <comment>Idle</comment>
            <translation>Rust</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt_info</source>
            <comment>Alarm on the presence or absence of a voltage.</comment>
            <translation>Alarm bij aan- of afwezigheid van een spanning.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_yes</source>
            <comment>Yes</comment>
            <translation>Ja</translation>
        </message>
        <message>
            <source>_txt_id_ioset_wait_time</source>
            <comment>Wait time</comment>
            <translation>Wachttijd</translation>
        </message>
        <message>
            <source>_txt_id_ioset_wait_time_info</source>
            <comment>Time to wait before the output switches.</comment>
            <translation>Wachttijd voordat de uitgang schakelt.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_al</source>
            <comment>Alarm</comment>
            <translation>Alarm</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_alrm_hdr</source>
            <comment>Connect at alarm</comment>
            <translation>Verbinden bij alarm</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_alrm_info</source>
            <comment>Set up the connection when an alarm occurs.</comment>
            <translation>De verbinding opbouwen als er een alarm optreedt.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_co</source>
            <comment>Continuous</comment>
            <translation>Continu</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_con_hd</source>
            <comment>Clientmode connection setup</comment>
            <translation>Verbindingsopbouw clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_con_trans</source>
            <comment>Transparent</comment>
            <translation>Transparant</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to</source>
            <comment>Connect to</comment>
            <translation>Verbinden met</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to_info</source>
            <comment>Address and port of the server to connect to.</comment>
            <translation>Adres en poort van de server om mee te verbinden.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to_ip_ph</source>
            <comment>IP address or host name</comment>
            <translation>IP-adres of hostnaam</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to_port_ph</source>
            <comment>port</comment>
            <translation>poort</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_fix_mde</source>
            <comment>Fixed mode</comment>
            <translation>Vaste modus</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_info</source>
            <comment>Connection trigger for clientmode</comment>
            <translation>Verbindingstrigger voor clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_lp_plc</source>
            <comment>Local port PLC</comment>
            <translation>Lokale poort PLC</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_lp_plc_info</source>
            <comment>Port at which the local PLC connects.</comment>
            <translation>Poort waarop de lokale PLC verbindt.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_lp_plc_ph</source>
            <comment>port</comment>
            <translation>poort</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_alert</source>
            <comment>Invalid interval (minimum 0 up to 9999)</comment>
            <translation>Ongeldig interval (minimaal 0 tot 9999)</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_ed</source>
            <comment>{{ethConnIntv}} min.</comment>
            <translation>{{ethConnIntv}} min.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_hd</source>
            <comment>Connection interval ethernet</comment>
            <translation>Verbindingsinterval ethernet</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_info</source>
            <comment>Interval at which the unit connects to the server via ethernet.</comment>
            <translation>Interval waarmee het apparaat via ethernet met de server verbindt.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_min</source>
            <comment>min.</comment>
            <translation>min.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_ph</source>
            <comment>0</comment>
            <translation>0</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_gprs_ed</source>
            <comment>{{gprsConnectionInterval}} min.</comment>
            <translation>{{gprsConnectionInterval}} min.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_gprs_hd</source>
            <comment>Connection interval mobile</comment>
            <translation>Verbindingsinterval mobiel</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_gprs_info</source>
            <comment>Interval at which the unit connects to the server via the mobile network.</comment>
            <translation>Interval waarmee het apparaat via het mobiele netwerk met de server verbindt.</translation>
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
            <translation>Serveradres</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_url_alert</source>
            <comment>Invalid server address</comment>
            <translation>Ongeldig serveradres</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_url_info</source>
            <comment>Address of the server that receives the data.</comment>
            <translation>Adres van de server die de data ontvangt.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_url_ph</source>
            <comment>server.example.com</comment>
            <translation>server.example.com</translation>
        </message>
        <message>
            <source>_txt_id_connset_mqtt_3g_live_on_alert</source>
            <comment>Note: There is no data connection enabled via Ethernet. When 'Remote config via 2G / 3G' is switched off, it is impossible to configure this device through Watchpost.</comment>
            <translation>Let op: er is geen dataverbinding via Ethernet ingeschakeld. Als 'Configuratie op afstand via 2G / 3G' is uitgeschakeld, is dit apparaat niet via Watchpost te configureren.</translation>
        </message>
        <message>
            <source>_txt_id_connset_mqtt_3g_live_on_hd</source>
            <comment>Remote config via 2G / 3G</comment>
            <translation>Configuratie op afstand via 2G / 3G</translation>
        </message>
        <message>
            <source>_txt_id_connset_mqtt_3g_live_on_info</source>
            <comment>Keep the mobile connection open so that the unit can be configured remotely.</comment>
            <translation>De mobiele verbinding open houden zodat het apparaat op afstand te configureren is.</translation>
        </message>
        <message>
            <source>_txt_id_connset_no_conn_help</source>
            <comment>No connection</comment>
            <translation>Geen verbinding</translation>
        </message>
        <message>
            <source>_txt_id_connset_no_conn_help_info</source>
            <comment>Both the ethernet &amp; gprs connections are disabled. No data will be sent to the external server or datavane.</comment>
            <translation>Zowel de ethernet- als de gprs-verbinding is uitgeschakeld. Er wordt geen data naar de externe server of datavane verstuurd.</translation>
        </message>
        <message>
            <source>_txt_id_connset_port_alert</source>
            <comment>Invalid port (minimum 0 up to 65000)</comment>
            <translation>Ongeldige poort (minimaal 0 tot 65000)</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_con_hd</source>
            <comment>Servermode connection setup</comment>
            <translation>Verbindingsopbouw servermodus</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip</source>
            <comment>Device IP address</comment>
            <translation>IP-adres apparaat</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_info</source>
            <comment>Address of the device behind the unit.</comment>
            <translation>Adres van het apparaat achter de kiezer.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_port</source>
            <comment>Device port</comment>
            <translation>Poort apparaat</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_port_info</source>
            <comment>Port of the device behind the unit.</comment>
            <translation>Poort van het apparaat achter de kiezer.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_port_ph</source>
            <comment>port</comment>
            <translation>poort</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_fix_mde_me</source>
            <comment>Modem emulation</comment>
            <translation>Modememulatie</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_fix_mde_tp</source>
            <comment>Transparent</comment>
            <translation>Transparant</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_info</source>
            <comment>In server mode the unit waits for connections from outside.</comment>
            <translation>In servermodus wacht het apparaat op verbindingen van buitenaf.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_lp_rem</source>
            <comment>Listen port</comment>
            <translation>Luisterpoort</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_lp_rem_info</source>
            <comment>Port for SCADA to connect to KLR</comment>
            <translation>Poort waarop SCADA met de KLR verbindt</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_lp_rem_ph</source>
            <comment>port</comment>
            <translation>poort</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl1</source>
            <comment>Whitelist address 1</comment>
            <translation>Whitelist-adres 1</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl2</source>
            <comment>Whitelist address 2</comment>
            <translation>Whitelist-adres 2</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl_alert</source>
            <comment>Invalid IP address</comment>
            <translation>Ongeldig IP-adres</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl_info</source>
            <comment>Only these addresses may connect to the unit.</comment>
            <translation>Alleen deze adressen mogen met het apparaat verbinden.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl_ipadr_ph</source>
            <comment>IP address</comment>
            <translation>IP-adres</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_pin</source>
            <comment>Change PIN code</comment>
            <translation>PIN-code wijzigen</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_puk</source>
            <comment>Enter PUK code</comment>
            <translation>PUK-code invoeren</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_pw</source>
            <comment>Change password</comment>
            <translation>Wachtwoord wijzigen</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_pw_expl</source>
            <comment>Enter a new password for the unit.</comment>
            <translation>Voer een nieuw wachtwoord in voor het apparaat.</translation>
        </message>
        <message>
            <source>_txt_id_msb_contact_dealer</source>
            <comment>Please contact your dealer.</comment>
            <translation>Neem contact op met uw dealer.</translation>
        </message>
        <message>
            <source>_txt_id_msb_enter_tmp_pw</source>
            <comment>Enter temporary password</comment>
            <translation>Tijdelijk wachtwoord invoeren</translation>
        </message>
        <message>
            <source>_txt_id_msb_enter_tmp_pw_nr</source>
            <comment>Enter the temporary password that was sent to {{number}}.</comment>
            <translation>Voer het tijdelijke wachtwoord in dat naar {{number}} is gestuurd.</translation>
        </message>
        <message>
            <source>_txt_id_msb_err_prog_failed</source>
            <comment>Programming the settings failed.</comment>
            <translation>Het programmeren van de instellingen is mislukt.</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_line1</source>
            <comment>All settings of the unit return to their factory values.</comment>
            <translation>Alle instellingen van het apparaat gaan terug naar de fabriekswaarden.</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_line2</source>
            <comment>The call lists and input names are erased.</comment>
            <translation>De belijsten en namen van de ingangen worden gewist.</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_line3</source>
            <comment>Do you want to continue?</comment>
            <translation>Wilt u doorgaan?</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_title</source>
            <comment>Factory settings</comment>
            <translation>Fabrieksinstellingen</translation>
        </message>
        <message>
            <source>_txt_id_msb_forgot_pw</source>
            <comment>Forgot password?</comment>
            <translation>Wachtwoord vergeten?</translation>
        </message>
        <message>
            <source>_txt_id_msb_forgot_pw_expl</source>
            <comment>A temporary password is sent to the number or address set in the unit.</comment>
            <translation>Er wordt een tijdelijk wachtwoord gestuurd naar het nummer of adres dat in het apparaat is ingesteld.</translation>
        </message>
        <message>
            <source>_txt_id_msb_get_settings</source>
            <comment>Reading settings ...</comment>
            <translation>Instellingen lezen ...</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_btl1</source>
            <comment>Save and reboot</comment>
            <translation>Opslaan en herstarten</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_btl2</source>
            <comment>Save without reboot</comment>
            <translation>Opslaan zonder herstarten</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_btl3</source>
            <comment>Discard changes</comment>
            <translation>Wijzigingen verwerpen</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_expl</source>
            <comment>The settings are changed. Please reboot the KLR to use the new settings.</comment>
            <translation>De instellingen zijn gewijzigd. Herstart de KLR om de nieuwe instellingen te gebruiken.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg1</source>
            <comment>The settings have been changed.</comment>
            <translation>De instellingen zijn gewijzigd.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg2</source>
            <comment>The changes are not yet stored in the unit.</comment>
            <translation>De wijzigingen zijn nog niet in het apparaat opgeslagen.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg3</source>
            <comment>Store the changes before you leave?</comment>
            <translation>De wijzigingen opslaan voordat u vertrekt?</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg4</source>
            <comment>Unsaved changes are lost.</comment>
            <translation>Niet opgeslagen wijzigingen gaan verloren.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_not_now</source>
            <comment>Not now</comment>
            <translation>Niet nu</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_reboot</source>
            <comment>Reboot KLR now?</comment>
            <translation>KLR nu herstarten?</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_reboot_now</source>
            <comment>Reboot now</comment>
            <translation>Nu herstarten</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_ttl</source>
            <comment>Back to overview</comment>
            <translation>Terug naar overzicht</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_cancel_continue</source>
            <comment>Cancel and continue</comment>
            <translation>Annuleren en doorgaan</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_continue</source>
            <comment>Continue</comment>
            <translation>Doorgaan</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_do_prog_msg1</source>
            <comment>The settings are being programmed into the unit.</comment>
            <translation>De instellingen worden in het apparaat geprogrammeerd.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_do_prog_msg2</source>
            <comment>Do not disconnect the unit.</comment>
            <translation>Koppel het apparaat niet los.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_do_prog_ttl</source>
            <comment>Program settings</comment>
            <translation>Instellingen programmeren</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_prog_btl1</source>
            <comment>Program</comment>
            <translation>Programmeren</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_prog_btl2</source>
            <comment>Do not program</comment>
            <translation>Niet programmeren</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_prog_ttl</source>
            <comment>Program the changed settings?</comment>
            <translation>De gewijzigde instellingen programmeren?</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_programming</source>
            <comment>Programming ...</comment>
            <translation>Programmeren ...</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_rebooting</source>
            <comment>Rebooting ...</comment>
            <translation>Herstarten ...</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_sadj_btl1</source>
            <comment>Adjust settings</comment>
            <translation>Instellingen aanpassen</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_sadj_msg1</source>
            <comment>Some settings are not valid. Please adjust them first.</comment>
            <translation>Sommige instellingen zijn ongeldig. Pas ze eerst aan.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_sadj_ttl</source>
            <comment>Invalid settings</comment>
            <translation>Ongeldige instellingen</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_save_continue</source>
            <comment>Save and continue</comment>
            <translation>Opslaan en doorgaan</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_save_restart</source>
            <comment>Save and restart</comment>
            <translation>Opslaan en herstarten</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_src_dial_ttl</source>
            <comment>Search dialers</comment>
            <translation>Kiezers zoeken</translation>
        </message>
        <message>
            <source>_txt_id_msb_login_expl</source>
            <comment>Enter the password of the unit.</comment>
            <translation>Voer het wachtwoord van het apparaat in.</translation>
        </message>
        <message>
            <source>_txt_id_msb_login_ttl</source>
            <comment>Log in</comment>
            <translation>Inloggen</translation>
        </message>
        <message>
            <source>_txt_id_msb_new_pw</source>
            <comment>New password</comment>
            <translation>Nieuw wachtwoord</translation>
        </message>
        <message>
            <source>_txt_id_msb_next</source>
            <comment>Next</comment>
            <translation>Volgende</translation>
        </message>
        <message>
            <source>_txt_id_msb_no_tmp_pw</source>
            <comment>No temporary password received?</comment>
            <translation>Geen tijdelijk wachtwoord ontvangen?</translation>
        </message>
        <message>
            <source>_txt_id_msb_ok</source>
            <comment>OK</comment>
            <translation>OK</translation>
        </message>
        <message>
            <source>_txt_id_msb_pass_on_code</source>
            <comment>Pass on this code to your dealer:</comment>
            <translation>Geef deze code door aan uw dealer:</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_current_alert</source>
            <comment>Invalid temperature</comment>
            <translation>Ongeldige temperatuur</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_desired_alert</source>
            <comment>Invalid temperature. Enter a value between -50 °C and 150 °C.</comment>
            <translation>Ongeldige temperatuur. Voer een waarde in tussen -50 °C en 150 °C.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_desired_hdr</source>
            <comment>Actual temperature</comment>
            <translation>Werkelijke temperatuur</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_desired_info</source>
            <comment>Enter the actual temperature at the sensor.</comment>
            <translation>Voer de werkelijke temperatuur bij de sensor in.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_header</source>
            <comment>PT100 correction</comment>
            <translation>PT100-correctie</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_measured_hdr</source>
            <comment>Measured temperature</comment>
            <translation>Gemeten temperatuur</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_measured_info</source>
            <comment>Temperature that the unit measures now.</comment>
            <translation>Temperatuur die het apparaat nu meet.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pw_eq</source>
            <comment>The passwords are not equal.</comment>
            <translation>De wachtwoorden zijn niet gelijk.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pw_invalid</source>
            <comment>Invalid password</comment>
            <translation>Ongeldig wachtwoord</translation>
        </message>
        <message>
            <source>_txt_id_msb_repeat_pw</source>
            <comment>Repeat password</comment>
            <translation>Herhaal wachtwoord</translation>
        </message>
        <message>
            <source>_txt_id_msb_tcode_warn</source>
            <comment>The code is only valid for a short time.</comment>
            <translation>De code is maar korte tijd geldig.</translation>
        </message>
        <message>
            <source>_txt_id_msb_tmp_pw</source>
            <comment>Temporary password</comment>
            <translation>Tijdelijk wachtwoord</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_0</source>
            <comment>No signal</comment>
            <translation>Geen signaal</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_1</source>
            <comment>Very weak</comment>
            <translation>Zeer zwak</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_2</source>
            <comment>Weak</comment>
            <translation>Zwak</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_3</source>
            <comment>Reasonable</comment>
            <translation>Redelijk</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_4</source>
            <comment>Good</comment>
            <translation>Goed</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_5</source>
            <comment>Excellent</comment>
            <translation>Uitstekend</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_level</source>
            <comment>Antenna level</comment>
            <translation>Antenneniveau</translation>
        </message>
        <message>
            <source>_txt_id_stat_debug</source>
            <comment>Debug</comment>
            <translation>Debug</translation>
        </message>
        <message>
            <source>_txt_id_stat_err_help_setting</source>
            <comment>Go to setting</comment>
            <translation>Naar instelling</translation>
        </message>
        <message>
            <source>_txt_id_stat_group_cl</source>
            <comment>Call lists</comment>
            <translation>Belijsten</translation>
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
            <translation>Ingangen</translation>
        </message>
        <message>
            <source>_txt_id_stat_group_sim</source>
            <comment>SIM card</comment>
            <translation>SIM-kaart</translation>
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
            <translation>IP-adres ethernet</translation>
        </message>
        <message>
            <source>_txt_id_stat_ipaddr_gsm</source>
            <comment>IP address mobile</comment>
            <translation>IP-adres mobiel</translation>
        </message>
        <message>
            <source>_txt_id_stat_mac</source>
            <comment>MAC address</comment>
            <translation>MAC-adres</translation>
        </message>
        <message>
            <source>_txt_id_stat_model</source>
            <comment>Model</comment>
            <translation>Model</translation>
        </message>
        <message>
            <source>_txt_id_stat_no_err_enabled</source>
            <comment>No failure reporting enabled</comment>
            <translation>Geen storingsmelding ingeschakeld</translation>
        </message>
        <message>
            <source>_txt_id_stat_off</source>
            <comment>Off</comment>
            <translation>Uit</translation>
        </message>
        <message>
            <source>_txt_id_stat_on</source>
            <comment>On</comment>
            <translation>Aan</translation>
        </message>
        <message>
            <source>_txt_id_stat_provider</source>
            <comment>Provider</comment>
            <translation>Provider</translation>
        </message>
        <message>
            <source>_txt_id_stat_send_cmd</source>
            <comment>Send command</comment>
            <translation>Commando versturen</translation>
        </message>
        <message>
            <source>_txt_id_stat_serial</source>
            <comment>Serial number</comment>
            <translation>Serienummer</translation>
        </message>
        <message>
            <source>_txt_id_stat_soft_spec</source>
            <comment>Software special</comment>
            <translation>Software speciaal</translation>
        </message>
        <message>
            <source>_txt_id_stat_soft_ver</source>
            <comment>Software version</comment>
            <translation>Softwareversie</translation>
        </message>
        <message>
            <source>_txt_id_stat_tabhdr</source>
            <comment>Current status</comment>
            <translation>Huidige status</translation>
        </message>
        <message>
            <source>_txt_id_stat_unknown</source>
            <comment>Unknown</comment>
            <translation>Onbekend</translation>
        </message>
        <message>
            <source>_txt_id_cl_accept_time</source>
            <comment>Acceptance time</comment>
            <translation>Acceptatietijd</translation>
        </message>
        <message>
            <source>_txt_id_cl_accept_time_ph</source>
            <comment>min.</comment>
            <translation>min.</translation>
        </message>
        <message>
            <source>_txt_id_cl_accepttime_alert</source>
            <comment>Invalid acceptance time (up to 255 min.)</comment>
            <translation>Ongeldige acceptatietijd (maximaal 255 min.)</translation>
        </message>
        <message>
            <source>_txt_id_cl_add_contact</source>
            <comment>Add contact</comment>
            <translation>Contact toevoegen</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts</source>
            <comment>Contacts</comment>
            <translation>Contacten</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help</source>
            <comment>The contacts are called in this order until one accepts the alarm.</comment>
            <translation>De contacten worden in deze volgorde gebeld totdat er een het alarm accepteert.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_klt</source>
            <comment>The contacts receive the alarm messages by SMS.</comment>
            <translation>De contacten ontvangen de alarmberichten per SMS.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_klt_v1</source>
            <comment>The contacts receive the alarm messages by SMS, one after the other.</comment>
            <translation>De contacten ontvangen de alarmberichten per SMS, na elkaar.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_klt_v2</source>
            <comment>The contacts receive the alarm messages by SMS, all at once.</comment>
            <translation>De contacten ontvangen de alarmberichten per SMS, allemaal tegelijk.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_v2</source>
            <comment>The contacts are called in this order; each must accept within the acceptance time.</comment>
            <translation>De contacten worden in deze volgorde gebeld; elk moet binnen de acceptatietijd accepteren.</translation>
        </message>
        <message>
            <source>_txt_id_cl_name</source>
            <comment>Name</comment>
            <translation>Naam</translation>
        </message>
        <message>
            <source>_txt_id_cl_name_alert</source>
            <comment>Invalid name (up to 32 characters)</comment>
            <translation>Ongeldige naam (maximaal 32 tekens)</translation>
        </message>
        <message>
            <source>_txt_id_cl_name_ph</source>
            <comment>Contact name</comment>
            <translation>Naam contact</translation>
        </message>
        <message>
            <source>_txt_id_cl_no_contacts</source>
            <comment>No contacts</comment>
            <translation>Geen contacten</translation>
        </message>
        <message>
            <source>_txt_id_cl_no_gsm_help</source>
            <comment>GSM is disabled</comment>
            <translation>GSM is uitgeschakeld</translation>
        </message>
        <message>
            <source>_txt_id_cl_no_gsm_help_info</source>
            <comment>Enable GSM in the system settings to use the call lists.</comment>
            <translation>Schakel GSM in bij de systeeminstellingen om de belijsten te gebruiken.</translation>
        </message>
        <message>
            <source>_txt_id_cl_nr_minutes</source>
            <comment>{{nrMin}} min.</comment>
            <translation>{{nrMin}} min.</translation>
        </message>
        <message>
            <source>_txt_id_cl_number</source>
            <comment>Number</comment>
            <translation>Nummer</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_alert</source>
            <comment>Wrong number (should start with + followed by up to 15 numbers)</comment>
            <translation>Verkeerd nummer (moet beginnen met + gevolgd door maximaal 15 cijfers)</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_alert_v2</source>
            <comment>Wrong number (should start with + followed by up to 15 numbers)</comment>
            <translation>Verkeerd nummer (moet beginnen met + gevolgd door maximaal 15 cijfers)</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_ph</source>
            <comment>+31612345678</comment>
            <translation>+31612345678</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_v2</source>
            <comment>Telephone number</comment>
            <translation>Telefoonnummer</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err</source>
            <comment>Inputs &amp; failures</comment>
            <translation>Ingangen &amp; storingen</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err_0_io</source>
            <comment>Failures</comment>
            <translation>Storingen</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err_help</source>
            <comment>Which inputs and failures does this call list report?</comment>
            <translation>Welke ingangen en storingen meldt deze belijst?</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err_help_0_io</source>
            <comment>Which failures does this call list report?</comment>
            <translation>Welke storingen meldt deze belijst?</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_inp_name</source>
            <comment>No name</comment>
            <translation>Geen naam</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_no_inp_name</source>
            <comment>No inputs or failures</comment>
            <translation>Geen ingangen of storingen</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_no_inp_subtitle</source>
            <comment>Couple inputs or failures to this call list.</comment>
            <translation>Koppel ingangen of storingen aan deze belijst.</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_pwrfail_name</source>
            <comment>Mains failure</comment>
            <translation>Netspanningsstoring</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_pwrfail_subtitle</source>
            <comment>Mains failure dialer</comment>
            <translation>Kiezer netspanningsstoring</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_syserr_name</source>
            <comment>System malfunction</comment>
            <translation>Systeemstoring</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_syserr_subtitle</source>
            <comment>Various error messages (among others sim, antenna)</comment>
            <translation>Diverse foutmeldingen (onder andere sim, antenne)</translation>
        </message>
        <message>
            <source>_txt_id_cl_subtitle</source>
            <comment>Call list settings</comment>
            <translation>Instellingen belijsten</translation>
        </message>
        <message>
            <source>_txt_id_cl_tabhdr</source>
            <comment>Call lists</comment>
            <translation>Belijsten</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext</source>
            <comment>External communication</comment>
            <translation>Externe communicatie</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext_gprs</source>
            <comment>Mobile (GPRS)</comment>
            <translation>Mobiel (GPRS)</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext_info</source>
            <comment>How does the KLR connect to the outside world?</comment>
            <translation>Hoe verbindt de KLR met de buitenwereld?</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext_redundant</source>
            <comment>Redundant (ethernet and mobile)</comment>
            <translation>Redundant (ethernet en mobiel)</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local</source>
            <comment>Local communication</comment>
            <translation>Lokale communicatie</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local_ethernet</source>
            <comment>Ethernet</comment>
            <translation>Ethernet</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local_info</source>
            <comment>How is the KLR connected to your local device?</comment>
            <translation>Hoe is de KLR met uw lokale apparaat verbonden?</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local_rs232</source>
            <comment>RS-232</comment>
            <translation>RS-232</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_alert</source>
            <comment>Invalid connection string, max 12 characters.</comment>
            <translation>Ongeldige verbindingsstring, maximaal 12 tekens.</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_hdr</source>
            <comment>Connection string</comment>
            <translation>Verbindingsstring</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_info</source>
            <comment>Connection string sent at initial connection to the server. When enabled, both used in client and servermode. Max 12 characters</comment>
            <translation>Verbindingsstring die bij de eerste verbinding naar de server wordt gestuurd. Indien ingeschakeld gebruikt in zowel client- als servermodus. Maximaal 12 tekens</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_ph</source>
            <comment>connection string</comment>
            <translation>verbindingsstring</translation>
        </message>
        <message>
            <source>_txt_id_modemset_no_gsm_help</source>
            <comment>Mobile data is disabled</comment>
            <translation>Mobiele data is uitgeschakeld</translation>
        </message>
        <message>
            <source>_txt_id_modemset_no_gsm_help_info</source>
            <comment>Enable mobile data in the system settings to use this connection.</comment>
            <translation>Schakel mobiele data in bij de systeeminstellingen om deze verbinding te gebruiken.</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger</source>
            <comment>Connection trigger</comment>
            <translation>Verbindingstrigger</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_both</source>
            <comment>Client and server mode</comment>
            <translation>Client- en servermodus</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_cltm</source>
            <comment>Client mode</comment>
            <translation>Clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_info</source>
            <comment>Which mode sets up the connection?</comment>
            <translation>Welke modus bouwt de verbinding op?</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_invalid</source>
            <comment>Invalid connection trigger</comment>
            <translation>Ongeldige verbindingstrigger</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_none</source>
            <comment>None</comment>
            <translation>Geen</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_srvm</source>
            <comment>Server mode</comment>
            <translation>Servermodus</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_hdr</source>
            <comment>Alarm reporting</comment>
            <translation>Alarmmelding</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_info</source>
            <comment>Where are the alarms of this input reported?</comment>
            <translation>Waar worden de alarmen van deze ingang gemeld?</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_noconn</source>
            <comment>No connection</comment>
            <translation>Geen verbinding</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_srv</source>
            <comment>Server</comment>
            <translation>Server</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_subttl</source>
            <comment>Report alarms to the server</comment>
            <translation>Alarmen melden aan de server</translation>
        </message>
        <message>
            <source>_txt_id_iorel_cl</source>
            <comment>Call lists</comment>
            <translation>Belijsten</translation>
        </message>
        <message>
            <source>_txt_id_iorel_cl_info</source>
            <comment>Which call lists receive the alarms of this input?</comment>
            <translation>Welke belijsten ontvangen de alarmen van deze ingang?</translation>
        </message>
        <message>
            <source>_txt_id_iorel_clnt_contact</source>
            <comment>Client contact</comment>
            <translation>Klantcontact</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn</source>
            <comment>Connections</comment>
            <translation>Verbindingen</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_info</source>
            <comment>Which connections report this input?</comment>
            <translation>Welke verbindingen melden deze ingang?</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_repsrv_noconn</source>
            <comment>No server connection</comment>
            <translation>Geen serververbinding</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_repsrv_srv</source>
            <comment>Datavane</comment>
            <translation>Datavane</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_repsrv_subttl</source>
            <comment>Report to the server</comment>
            <translation>Melden aan de server</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_cl</source>
            <comment>No call lists</comment>
            <translation>Geen belijsten</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_cl_subttl</source>
            <comment>Create a call list first.</comment>
            <translation>Maak eerst een belijst aan.</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_data_help</source>
            <comment>No data</comment>
            <translation>Geen data</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_data_help_info</source>
            <comment>The data of this input are not available.</comment>
            <translation>De gegevens van deze ingang zijn niet beschikbaar.</translation>
        </message>
        <message>
            <source>_txt_id_iorel_sel_cl</source>
            <comment>Call List {{clNr}}</comment>
            <translation>Belijst {{clNr}}</translation>
        </message>
        <message>
            <source>_txt_id_iorel_sel_cl_no_cont</source>
            <comment>Call list without contacts</comment>
            <translation>Belijst zonder contacten</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_autologon_nm</source>
            <comment>Autologon</comment>
            <translation>Automatisch aanmelden</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_autologon_subttl</source>
            <comment>Autologon settings</comment>
            <translation>Instellingen automatisch aanmelden</translation>
        </message>
        <message>
            <source>_txt_id_modem_cltm_nm</source>
            <comment>Clientmode</comment>
            <translation>Clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_modem_cltm_subttl</source>
            <comment>Client mode settings</comment>
            <translation>Instellingen clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_conn_nm</source>
            <comment>Connection</comment>
            <translation>Verbinding</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_conn_subttl</source>
            <comment>Connection settings</comment>
            <translation>Verbindingsinstellingen</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modemcnf_nm</source>
            <comment>Modem configuration</comment>
            <translation>Modemconfiguratie</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modemcnf_subttl</source>
            <comment>Modem configuration settings</comment>
            <translation>Instellingen modemconfiguratie</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modememu_nm</source>
            <comment>Modem emulation</comment>
            <translation>Modememulatie</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modememu_subttl</source>
            <comment>Modem emulation settings</comment>
            <translation>Instellingen modememulatie</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_rs232_nm</source>
            <comment>RS-232</comment>
            <translation>RS-232</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_rs232_subttl</source>
            <comment>Serial port settings</comment>
            <translation>Instellingen seriële poort</translation>
        </message>
        <message>
            <source>_txt_id_modem_srvm_nm</source>
            <comment>Servermode</comment>
            <translation>Servermodus</translation>
        </message>
        <message>
            <source>_txt_id_modem_srvm_subttl</source>
            <comment>Server mode settings</comment>
            <translation>Instellingen servermodus</translation>
        </message>
        <message>
            <source>_txt_id_graph_clientmode</source>
            <comment>Clientmode</comment>
            <translation>Clientmodus</translation>
        </message>
        <message>
            <source>_txt_id_graph_controller</source>
            <comment>Controller</comment>
            <translation>Controller</translation>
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
            <translation>Lokaal</translation>
        </message>
        <message>
            <source>_txt_id_graph_plc</source>
            <comment>PLC</comment>
            <translation>PLC</translation>
        </message>
        <message>
            <source>_txt_id_graph_remote</source>
            <comment>Remote</comment>
            <translation>Op afstand</translation>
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
            <translation>Toepassen en herstarten</translation>
        </message>
        <message>
            <source>_txt_id_ovw_btn_back_to_overview</source>
            <comment>Back to overview</comment>
            <translation>Terug naar overzicht</translation>
        </message>
        <message>
            <source>_txt_id_ovw_btn_progsettings</source>
            <comment>Program settings</comment>
            <translation>Instellingen programmeren</translation>
        </message>
        <message>
            <source>_txt_id_ovw_btn_search_dialers</source>
            <comment>Search dialers</comment>
            <translation>Kiezers zoeken</translation>
        </message>
        <message>
            <source>_txt_id_ovw_dlrs_found</source>
            <comment>{{nrDialers}} dialers found in the network</comment>
            <translation>{{nrDialers}} kiezers gevonden in het netwerk</translation>
        </message>
        <message>
            <source>_txt_id_ovw_ipaddr</source>
            <comment>IP address</comment>
            <translation>IP-adres</translation>
        </message>
        <message>
            <source>_txt_id_ovw_locname</source>
            <comment>Location name</comment>
            <translation>Locatienaam</translation>
        </message>
        <message>
            <source>_txt_id_ovw_macaddr</source>
            <comment>MAC address</comment>
            <translation>MAC-adres</translation>
        </message>
        <message>
            <source>_txt_id_ovw_serial</source>
            <comment>Serial number</comment>
            <translation>Serienummer</translation>
        </message>
        <message>
            <source>_txt_id_ovw_subtitle</source>
            <comment>Choose a dialer to configure</comment>
            <translation>Kies een kiezer om te configureren</translation>
        </message>
        <message>
            <source>_txt_id_ovw_title</source>
            <comment>KL dialers</comment>
            <translation>KL-kiezers</translation>
        </message>
        <message>
            <source>_txt_id_ovw_type</source>
            <comment>Type</comment>
            <translation>Type</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_dev_nm</source>
            <comment>Device</comment>
            <translation>Apparaat</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_dev_subttl</source>
            <comment>Name, timeouts, temperature unit</comment>
            <translation>Naam, time-outs, temperatuureenheid</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_eth_nm</source>
            <comment>Ethernet</comment>
            <translation>Ethernet</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_eth_subttl</source>
            <comment>DHCP, network settings</comment>
            <translation>DHCP, netwerkinstellingen</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_fact_dflt_nm</source>
            <comment>Factory settings</comment>
            <translation>Fabrieksinstellingen</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_fact_dflt_subttl</source>
            <comment>Return to factory settings</comment>
            <translation>Terug naar fabrieksinstellingen</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_gsm_nm</source>
            <comment>GSM</comment>
            <translation>GSM</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_gsm_subttl</source>
            <comment>SIM, PIN, SMS, mobile data</comment>
            <translation>SIM, PIN, SMS, mobiele data</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_rs232_nm</source>
            <comment>RS-232</comment>
            <translation>RS-232</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_rs232_subttl</source>
            <comment>Serial port settings</comment>
            <translation>Instellingen seriële poort</translation>
        </message>
        <message>
            <source>_txt_id_connrel_inp_info</source>
            <comment>Which inputs and failures does this connection report?</comment>
            <translation>Welke ingangen en storingen meldt deze verbinding?</translation>
        </message>
        <message>
            <source>_txt_id_connrel_no_inp_subttl</source>
            <comment>Couple inputs or failures to this connection.</comment>
            <translation>Koppel ingangen of storingen aan deze verbinding.</translation>
        </message>
        <message>
            <source>_txt_id_error_authenticated</source>
            <comment>Not logged in to the unit.</comment>
            <translation>Niet ingelogd op het apparaat.</translation>
        </message>
        <message>
            <source>_txt_id_error_connection_lost</source>
            <comment>The connection with the unit is lost.</comment>
            <translation>De verbinding met het apparaat is verbroken.</translation>
        </message>
        <message>
            <source>_txt_id_error_dialer_connection</source>
            <comment>No connection with the dialer.</comment>
            <translation>Geen verbinding met de kiezer.</translation>
        </message>
        <message>
            <source>_txt_id_error_in_use</source>
            <comment>The unit is in use by another user.</comment>
            <translation>Het apparaat is in gebruik door een andere gebruiker.</translation>
        </message>
        <message>
            <source>_txt_id_error_no_connection</source>
            <comment>No connection.</comment>
            <translation>Geen verbinding.</translation>
        </message>
        <message>
            <source>_txt_id_error_precondition</source>
            <comment>The unit is not ready for this action.</comment>
            <translation>Het apparaat is niet gereed voor deze actie.</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_not_used</source>
            <comment>Not used</comment>
            <translation>Niet gebruikt</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_pt100</source>
            <comment>3rd wire PT100 input {{mainWireNr}}</comment>
            <translation>3e draad PT100-ingang {{mainWireNr}}</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_pwrfail_name</source>
            <comment>Power fail</comment>
            <translation>Netspanning weg</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_pwrfail_subtitle</source>
            <comment>Mains power input</comment>
            <translation>Netspanningsingang</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_syserr_name</source>
            <comment>System failures</comment>
            <translation>Systeemstoringen</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_syserr_subtitle</source>
            <comment>Failures of the unit itself</comment>
            <translation>Storingen van het apparaat zelf</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_keepalive</source>
            <comment>Keep-alive</comment>
            <translation>Keep-alive</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_keepalive_info</source>
            <comment>Keep-alive time for connection (1-60 min.).</comment>
            <translation>Keep-alive-tijd van de verbinding (1-60 min.).</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_password_info</source>
            <comment>MQTT password (0-20 characters).</comment>
            <translation>MQTT-wachtwoord (0-20 tekens).</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_username_info</source>
            <comment>MQTT username (0-20 characters).</comment>
            <translation>MQTT-gebruikersnaam (0-20 tekens).</translation>
        </message>
        <message>
            <source>_txt_id_pwr_syserr_err</source>
            <comment>Report failure</comment>
            <translation>Storing melden</translation>
        </message>
        <message>
            <source>_txt_id_pwr_syserr_err_info</source>
            <comment>Should a message be sent when this failure occurs?</comment>
            <translation>Moet er een bericht worden verstuurd als deze storing optreedt?</translation>
        </message>
        <message>
            <source>_txt_id_refresh_15min</source>
            <comment>15 minutes</comment>
            <translation>15 minuten</translation>
        </message>
        <message>
            <source>_txt_id_refresh_1min</source>
            <comment>1 minute</comment>
            <translation>1 minuut</translation>
        </message>
        <message>
            <source>_txt_id_refresh_2min</source>
            <comment>2 minutes</comment>
            <translation>2 minuten</translation>
        </message>
        <message>
            <source>_txt_id_refresh_30sec</source>
            <comment>30 seconds</comment>
            <translation>30 seconden</translation>
        </message>
        <message>
            <source>_txt_id_refresh_5min</source>
            <comment>5 minutes</comment>
            <translation>5 minuten</translation>
        </message>
        <message>
            <source>_txt_id_refresh_auto</source>
            <comment>Automatic refresh</comment>
            <translation>Automatisch verversen</translation>
        </message>
        <message>
            <source>_txt_id_tabbar_callists</source>
            <comment>Call lists</comment>
            <translation>Belijsten</translation>
        </message>
        <message>
            <source>_txt_id_tabbar_connections</source>
            <comment>Connections</comment>
            <translation>Verbindingen</translation>
        </message>
        <message>
            <source>_txt_id_tabbar_io</source>
            <comment>I/O</comment>
            <translation>I/O</translation>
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
            <translation>Systeem</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srv_subttl</source>
            <comment>Server for data and alarms</comment>
            <translation>Server voor data en alarmen</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname</source>
            <comment>Datavane</comment>
            <translation>Datavane</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname_custom</source>
            <comment>Custom server</comment>
            <translation>Eigen server</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname_http_custom</source>
            <comment>Custom HTTP server</comment>
            <translation>Eigen HTTP-server</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname_mqtt_custom</source>
            <comment>Custom MQTT server</comment>
            <translation>Eigen MQTT-server</translation>
        </message>
        <message>
            <source>_txt_id_modemset_autologon_hdr</source>
            <comment>Autologon (local &amp; external)</comment>
            <translation>Automatisch aanmelden (lokaal &amp; extern)</translation>
        </message>
        <message>
            <source>_txt_id_modemset_autologon_help</source>
            <comment>When enabled a local PLC will automatically connect with an external (SCADA) connection.</comment>
            <translation>Indien ingeschakeld verbindt een lokale PLC automatisch met een externe (SCADA-)verbinding.</translation>
        </message>
        <message>
            <source>_txt_id_modem_not_set_up</source>
            <comment>Not set up</comment>
            <translation>Niet ingesteld</translation>
        </message>
        <message>
            <source>_txt_id_modem_subtitle</source>
            <comment>Modem settings</comment>
            <translation>Modeminstellingen</translation>
        </message>
        <message>
            <source>_txt_id_main_adapt</source>
            <comment>Edit</comment>
            <translation>Wijzigen</translation>
        </message>
        <message>
            <source>_txt_id_main_cancel</source>
            <comment>Cancel</comment>
            <translation>Annuleren</translation>
        </message>
        <message>
            <source>_txt_id_main_confirm</source>
            <comment>Confirm</comment>
            <translation>Bevestigen</translation>
        </message>
        <message>
            <source>_txt_id_mqtt_server_info</source>
            <comment>Settings of the MQTT server.</comment>
            <translation>Instellingen van de MQTT-server.</translation>
        </message>
        <message>
            <source>_txt_id_mqtt_server_subttl</source>
            <comment>MQTT server</comment>
            <translation>MQTT-server</translation>
        </message>
        <message>
            <source>_txt_id_clsdb_clist</source>
            <comment>Call List {{listNr}}</comment>
            <translation>Belijst {{listNr}}</translation>
        </message>
        <message>
            <source>_txt_id_conn_subtitle</source>
            <comment>Connection settings</comment>
            <translation>Verbindingsinstellingen</translation>
        </message>
        <message>
            <source>_txt_id_gsm_pin_enabled</source>
            <comment>PIN code enabled</comment>
            <translation>PIN-code ingeschakeld</translation>
        </message>
        <message>
            <source>_txt_id_hlp_search_dlrs</source>
            <comment>Search the network for dialers.</comment>
            <translation>Het netwerk doorzoeken naar kiezers.</translation>
        </message>
        <message>
            <source>_txt_id_invalid_ip_alert</source>
            <comment>Invalid IP address</comment>
            <translation>Ongeldig IP-adres</translation>
        </message>
        <message>
            <source>_txt_id_io_subtitle</source>
            <comment>Input and output settings</comment>
            <translation>Instellingen in- en uitgangen</translation>
        </message>
        <message>
            <source>_txt_id_search_dlrs</source>
            <comment>Searching for dialers ...</comment>
            <translation>Zoeken naar kiezers ...</translation>
        </message>
        <message>
            <source>_txt_id_system_subtitle</source>
            <comment>System settings</comment>
            <translation>Systeeminstellingen</translation>
        </message>
    </context>
</TS>
