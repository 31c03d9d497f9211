<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
    <context>
        <name>TarnMainWindow</name>
        <message>
            <source>Tarn tool</source>
            <translation>Tarn tool</translation>
        </message>
        <message>
            <source>Debug buttons</source>
            <translation>Debug buttons</translation>
        </message>
        <message>
            <source>Open Url</source>
            <translation>Open Url</translation>
        </message>
        <message>
            <source>Stop Broadcast</source>
            <translation>Stop Broadcast</translation>
        </message>
        <message>
            <source>Print Nw Interfaces</source>
            <translation>Print Nw Interfaces</translation>
        </message>
        <message>
            <source>Start Broadcast</source>
            <translation>Start Broadcast</translation>
        </message>
        <message>
            <source>ZEP Updates</source>
            <translation>ZEP Updates</translation>
        </message>
        <message>
            <source>Generate Update *.bat bestanden</source>
            <translation>Generate Update *.bat bestanden</translation>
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
            <translation>Location:</translation>
        </message>
        <message>
            <source>Type:</source>
            <translation>Type:</translation>
        </message>
        <message>
            <source>Serial nr:</source>
            <translation>Serial nr:</translation>
        </message>
        <message>
            <source>IP address:</source>
            <translation>IP address:</translation>
        </message>
        <message>
            <source>Mac:</source>
            <translation>Mac:</translation>
        </message>
        <message>
            <source>Commands</source>
            <translation>Commands</translation>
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
            <translation>Refresh IP</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Update</translation>
        </message>
        <message>
            <source>Restart</source>
            <translation>Restart</translation>
        </message>
        <message>
            <source>File</source>
            <translation>File</translation>
        </message>
        <message>
            <source>Configuration</source>
            <translation>Configuration</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Help</translation>
        </message>
        <message>
            <source>New settings file</source>
            <translation>New settings file</translation>
        </message>
        <message>
            <source>Open settings file</source>
            <translation>Open settings file</translation>
        </message>
        <message>
            <source>Export Settings</source>
            <translation>Export Settings</translation>
        </message>
        <message>
            <source>Import Settings</source>
            <translation>Import Settings</translation>
        </message>
        <message>
            <source>Simulate crash</source>
            <translation>Simulate crash</translation>
        </message>
        <message>
            <source>Exit</source>
            <translation>Exit</translation>
        </message>
        <message>
            <source>Network interface</source>
            <translation>Network interface</translation>
        </message>
        <message>
            <source>Check for new online versions</source>
            <translation>Check for new online versions</translation>
        </message>
        <message>
            <source>Open log file</source>
            <translation>Open log file</translation>
        </message>
        <message>
            <source>Data dir</source>
            <translation>Data dir</translation>
        </message>
        <message>
            <source>About Tarn</source>
            <translation>About Tarn</translation>
        </message>
        <message>
            <source>Debug server</source>
            <translation>Debug server</translation>
        </message>
        <message>
            <source>Language</source>
            <translation>Language</translation>
        </message>
        <message>
            <source>Start</source>
            <translation>Start</translation>
        </message>
    </context>
    <context>
        <name>Translations</name>
        <message>
            <source>_txt_id_lng_en</source>
            <translation>English</translation>
        </message>
        <message>
            <source>_txt_id_lng_nl</source>
            <translation>Dutch</translation>
        </message>
        <message>
            <source>_txt_id_lng_de</source>
            <translation>German</translation>
        </message>
        <message>
            <source>_txt_id_lng_en</source>
            <comment>English</comment>
            <translation>English</translation>
        </message>
        <message>
            <source>_txt_id_lng_nl</source>
            <comment>Dutch</comment>
            <translation>Dutch</translation>
        </message>
        <message>
            <source>_txt_id_lng_de</source>
            <comment>German</comment>
            <translation>German</translation>
        </message>
    </context>
    <context>
        <name>WebViewTranslations</name>
        <message>
            <source>_txt_id_io_in_contact</source>
            <comment>Input - digital contact</comment>
            <translation>Input - digital contact</translation>
        </message>
        <message>
            <source>_txt_id_io_in_dig_contact_volt</source>
            <comment>Input - digital voltage 5-24V</comment>
            <translation>Input - digital voltage 5-24V</translation>
        </message>
        <message>
            <source>_txt_id_io_in_analog_volt</source>
            <comment>Input - analog 0-10 V</comment>
            <translation>Input - analog 0-10 V</translation>
        </message>
        <message>
            <source>_txt_id_io_in_analog_current</source>
            <comment>Input - analog 4-20 mA</comment>
            <translation>Input - analog 4-20 mA</translation>
        </message>
        <message>
            <source>_txt_id_io_in_pt100_2w</source>
            <comment>Input - PT100 2 wire</comment>
            <translation>Input - PT100 2 wire</translation>
        </message>
        <message>
            <source>_txt_id_io_in_pt100_3w_measure</source>
            <comment>Input - PT100 3 input wire</comment>
            <translation>Input - PT100 3 input wire</translation>
        </message>
        <message>
            <source>_txt_id_io_in_pt100_3w_input</source>
            <comment>Input - PT100 3 input wire</comment>
            <translation>Input - PT100 3 input wire</translation>
        </message>
        <message>
            <source>_txt_id_io_out_oc</source>
            <comment>Output - open collector</comment>
            <translation>Output - open collector</translation>
        </message>
        <message>
            <source>_txt_id_io_rel_out</source>
            <comment>Output - relay</comment>
            <translation>Output - relay</translation>
        </message>
        <message>
            <source>_txt_id_io_normal_closed</source>
            <comment>Normal closed (NC)</comment>
            <translation>Normal closed (NC)</translation>
        </message>
        <message>
            <source>_txt_id_io_normal_open</source>
            <comment>Normal open (NO)</comment>
            <translation>Normal open (NO)</translation>
        </message>
        <message>
            <source>_txt_id_io_volt_normal_closed</source>
            <comment>Active</comment>
            <translation>Active</translation>
        </message>
        <message>
            <source>_txt_id_io_volt_normal_open</source>
            <comment>Idle</comment>
            <translation>Idle</translation>
        </message>
        <message>
            <source>_txt_id_sierr_pwrfail</source>
            <comment>Power fail</comment>
            <translation>Power fail</translation>
        </message>
        <message>
            <source>_txt_id_sierr_ethfail</source>
            <comment>Ethernet fail</comment>
            <translation>Ethernet fail</translation>
        </message>
        <message>
            <source>_txt_id_sierr_gprsfail</source>
            <comment>GSM / GPRS connection fail</comment>
            <translation>GSM / GPRS connection fail</translation>
        </message>
        <message>
            <source>_txt_id_sierr_sim_fail</source>
            <comment>SIM fail</comment>
            <translation>SIM fail</translation>
        </message>
        <message>
            <source>_txt_id_sierr_pin_fail</source>
            <comment>PIN fail</comment>
            <translation>PIN fail</translation>
        </message>
        <message>
            <source>_txt_id_sierr_puk_fail</source>
            <comment>PUK fail</comment>
            <translation>PUK fail</translation>
        </message>
        <message>
            <source>_txt_id_sierr_smsc_fail</source>
            <comment>SMS Centre fail</comment>
            <translation>SMS Centre fail</translation>
        </message>
        <message>
            <source>_txt_id_sierr_noantlvl_fail</source>
            <comment>No antenna level</comment>
            <translation>No antenna level</translation>
        </message>
        <message>
            <source>_txt_id_sierr_srvunr_fail</source>
            <comment>Server connection fail</comment>
            <translation>Server connection fail</translation>
        </message>
        <message>
            <source>_txt_id_sierr_inpovl_fail</source>
            <comment>Input overload</comment>
            <translation>Input overload</translation>
        </message>
        <message>
            <source>_txt_id_sierr_nonrscpld_fail</source>
            <comment>No telephone numbers coupled</comment>
            <translation>No telephone numbers coupled</translation>
        </message>
        <message>
            <source>_txt_id_sierr_new_sw</source>
            <comment>New software available</comment>
            <translation>New software available</translation>
        </message>
        <message>
            <source>_txt_id_sierr_ethfail_help</source>
            <comment>Connection problems via ethernet (this message only via GPRS).</comment>
            <translation>Connection problems via ethernet (this message only via GPRS).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_gprsfail_help</source>
            <comment>Connection problems mobile network (this message only via ethernet).</comment>
            <translation>Connection problems mobile network (this message only via ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_sim_fail_help</source>
            <comment>Problems with the SIM card (this message only via ethernet)</comment>
            <translation>Problems with the SIM card (this message only via ethernet)</translation>
        </message>
        <message>
            <source>_txt_id_sierr_pin_fail_help</source>
            <comment>Wrong PIN code on the SIM card (this message only via ethernet).</comment>
            <translation>Wrong PIN code on the SIM card (this message only via ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_puk_fail_help</source>
            <comment>PUK code required (this message only via ethernet).</comment>
            <translation>PUK code required (this message only via ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_smsc_fail_help</source>
            <comment>Faulty service center number on the SIM card. This is needed for sending text messages (this message only via ethernet).</comment>
            <translation>Faulty service center number on the SIM card. This is needed for sending text messages (this message only via ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_noantlvl_fail_help</source>
            <comment>Mobile antenna signal is not strong enough (this message only via ethernet).</comment>
            <translation>Mobile antenna signal is not strong enough (this message only via ethernet).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_srvunr_fail_help</source>
            <comment>The server is not available (this message only via GPRS).</comment>
            <translation>The server is not available (this message only via GPRS).</translation>
        </message>
        <message>
            <source>_txt_id_sierr_inpovl_fail_help</source>
            <comment>The input is not set correctly.</comment>
            <translation>The input is not set correctly.</translation>
        </message>
        <message>
            <source>_txt_id_sierr_nonrscpld_fail_help</source>
            <comment>The call lists are empty. There can not be texted (this message is sent only to the connected server and displayed in this program)</comment>
            <translation>The call lists are empty. There can not be texted (this message is sent only to the connected server and displayed in this program)</translation>
        </message>
        <message>
            <source>_txt_id_sierr_new_sw_help</source>
            <comment>The detector can be updated with new firmware.</comment>
            <translation>The detector can be updated with new firmware.</translation>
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
            <translation>8N1 - 8 bits, no parity, 1 stop bit</translation>
        </message>
        <message>
            <source>_txt_id_rs232_par_7e1</source>
            <comment>7E1 - 7 bits, even parity, 1 stop bit</comment>
            <translation>7E1 - 7 bits, even parity, 1 stop bit</translation>
        </message>
        <message>
            <source>_txt_id_rs232_par_7o1</source>
            <comment>7O1 - 7 bits, odd parity, 1 stop bit</comment>
            <translation>7O1 - 7 bits, odd parity, 1 stop bit</translation>
        </message>
        <message>
            <source>_txt_id_rs232_par_7n1</source>
            <comment>7N1 - 7 bits, no parity, 1 stop bit</comment>
            <translation>7N1 - 7 bits, no parity, 1 stop bit</translation>
        </message>
        <message>
            <source>_txt_id_mod_ctp_transparent</source>
            <comment>Transparent</comment>
            <translation>Transparent</translation>
        </message>
        <message>
            <source>_txt_id_mod_ctp_autologon</source>
            <comment>Auto logon</comment>
            <translation>Auto logon</translation>
        </message>
        <message>
            <source>_txt_id_mod_ctp_contact_only</source>
            <comment>Contact only</comment>
            <translation>Contact only</translation>
        </message>
        <message>
            <source>_txt_id_io_puls_mode_1</source>
            <comment>Minimum pulse width 1.2 ms</comment>
            <translation>Minimum pulse width 1.2 ms</translation>
        </message>
        <message>
            <source>_txt_id_io_puls_mode_2</source>
            <comment>Minimum pulse width 20 ms</comment>
            <translation>Minimum pulse width 20 ms</translation>
        </message>
        <message>
            <source>_txt_id_io_puls_mode_3</source>
            <comment>Minimum pulse width 100 ms</comment>
            <translation>Minimum pulse width 100 ms</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act</source>
            <comment>Alarm text</comment>
            <translation>Alarm text</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act_alert</source>
            <comment>Text can be up to 15 characters long</comment>
            <translation>Text can be up to 15 characters long</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act_info</source>
            <comment>Text in alarm message, it is eg shown in SMS messages. Up to 15 characters.</comment>
            <translation>Text in alarm message, it is eg shown in SMS messages. Up to 15 characters.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_act_ph</source>
            <comment>Alarm</comment>
            <translation>Alarm</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_idle</source>
            <comment>Recovery text</comment>
            <translation>Recovery text</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_idle_info</source>
            <comment>Text at recover of the alarm, it is eg shown in SMS messages. Up to 15 characters.</comment>
            <translation>Text at recover of the alarm, it is eg shown in SMS messages. Up to 15 characters.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_alrm_idle_ph</source>
            <comment>Recovered</comment>
            <translation>Recovered</translation>
        </message>
        <message>
            <source>_txt_id_sysset_au</source>
            <comment>Automatic update</comment>
            <translation>Automatic update</translation>
        </message>
        <message>
            <source>_txt_id_sysset_au_info</source>
            <comment>Install new firmware automatically when it is available.</comment>
            <translation>Install new firmware automatically when it is available.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto</source>
            <comment>Reconnect timeout</comment>
            <translation>Reconnect timeout</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto_alert</source>
            <comment>Invalid timeout (minimum 0 to 900)</comment>
            <translation>Invalid timeout (minimum 0 to 900)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_cto_info</source>
            <comment>Time after which a lost connection is set up again (0-900 min.).</comment>
            <translation>Time after which a lost connection is set up again (0-900 min.).</translation>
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
            <translation>Data response timeout</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto_alert</source>
            <comment>Invalid timeout (minimum 0 up to 5400)</comment>
            <translation>Invalid timeout (minimum 0 up to 5400)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_dto_info</source>
            <comment>Time to wait for an answer to sent data (0-5400).</comment>
            <translation>Time to wait for an answer to sent data (0-5400).</translation>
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
            <translation>Language</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato</source>
            <comment>IP inactivity timeout</comment>
            <translation>IP inactivity timeout</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_alert</source>
            <comment>Invalid timeout (minimum 0 up to 1500)</comment>
            <translation>Invalid timeout (minimum 0 up to 1500)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_edt</source>
            <comment>hour.</comment>
            <translation>hour.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_info</source>
            <comment>Time without IP traffic after which the connection is closed (0-1500 hours).</comment>
            <translation>Time without IP traffic after which the connection is closed (0-1500 hours).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_nedt</source>
            <comment>{{ipInactivityTimeout}} hour.</comment>
            <translation>{{ipInactivityTimeout}} hour.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nato_ph</source>
            <comment>0</comment>
            <translation>0</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm</source>
            <comment>Location name</comment>
            <translation>Location name</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm_alert</source>
            <comment>Location name can be up to 40 characters long</comment>
            <translation>Location name can be up to 40 characters long</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm_info</source>
            <comment>Name of the dialer or location, it will be shown in the alarm messages. Maximum 40 characters.</comment>
            <translation>Name of the dialer or location, it will be shown in the alarm messages. Maximum 40 characters.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_dev_nm_ph</source>
            <comment>Location</comment>
            <translation>Location</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_act</source>
            <comment>Ethernet active</comment>
            <translation>Ethernet active</translation>
        </message>
        <message>
            <source>_txt_id_system_subtitle</source>
            <comment>Communication</comment>
            <translation>Communication</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_comm_extwan</source>
            <comment>External (WAN)</comment>
            <translation>External (WAN)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_comm_info</source>
            <comment>How does the unit communicate via ethernet?</comment>
            <translation>How does the unit communicate via ethernet?</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_comm_intlan</source>
            <comment>Internal (LAN)</comment>
            <translation>Internal (LAN)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_dhcp</source>
            <comment>DHCP</comment>
            <translation>DHCP</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_dhcp_info</source>
            <comment>Obtain the network settings automatically from a DHCP server.</comment>
            <translation>Obtain the network settings automatically from a DHCP server.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_dns</source>
            <comment>DNS server</comment>
            <translation>DNS server</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_dns_info</source>
            <comment>Address of the name server.</comment>
            <translation>Address of the name server.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_gw</source>
            <comment>Gateway</comment>
            <translation>Gateway</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_gw_info</source>
            <comment>Address of the default gateway.</comment>
            <translation>Address of the default gateway.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_info</source>
            <comment>Settings of the ethernet connection.</comment>
            <translation>Settings of the ethernet connection.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_ip</source>
            <comment>IP address</comment>
            <translation>IP address</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_ip_info</source>
            <comment>IP address of the unit in the network.</comment>
            <translation>IP address of the unit in the network.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_snm</source>
            <comment>Subnet mask</comment>
            <translation>Subnet mask</translation>
        </message>
        <message>
            <source>_txt_id_sysset_eth_snm_info</source>
            <comment>Subnet mask of the network.</comment>
            <translation>Subnet mask of the network.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_fact_dflt_info</source>
            <comment>Return all settings of the unit to their factory values.</comment>
            <translation>Return all settings of the unit to their factory values.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_fact_dflt_nm</source>
            <comment>Factory settings</comment>
            <translation>Factory settings</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_act</source>
            <comment>Mobile data active</comment>
            <translation>Mobile data active</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn</source>
            <comment>APN</comment>
            <translation>APN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn_alert</source>
            <comment>Invalid APN, max 40 characters</comment>
            <translation>Invalid APN, max 40 characters</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn_info</source>
            <comment>Access point name of the mobile provider.</comment>
            <translation>Access point name of the mobile provider.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_apn_ph</source>
            <comment>internet</comment>
            <translation>internet</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_disc_at_alrm</source>
            <comment>Disconnect at alarm</comment>
            <translation>Disconnect at alarm</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_disc_at_alrm_info</source>
            <comment>Close the data connection while an alarm is reported.</comment>
            <translation>Close the data connection while an alarm is reported.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_info</source>
            <comment>Settings of the mobile data connection.</comment>
            <translation>Settings of the mobile data connection.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_pwd_alert</source>
            <comment>Invalid password, max 20 characters</comment>
            <translation>Invalid password, max 20 characters</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_pwd_info</source>
            <comment>Password of the mobile data connection.</comment>
            <translation>Password of the mobile data connection.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_off_klr</source>
            <comment>Disabled, at modem config</comment>
            <translation>Disabled, at modem config</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_on_klr</source>
            <comment>Enabled, at modem config</comment>
            <translation>Enabled, at modem config</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user</source>
            <comment>Username</comment>
            <translation>Username</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user_alert</source>
            <comment>Invalid username, max 20 characters</comment>
            <translation>Invalid username, max 20 characters</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user_info</source>
            <comment>Username of the mobile data connection.</comment>
            <translation>Username of the mobile data connection.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gprs_user_ph</source>
            <comment>username</comment>
            <translation>username</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_act</source>
            <comment>GSM active</comment>
            <translation>GSM active</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_change_pin</source>
            <comment>Change PIN</comment>
            <translation>Change PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_info</source>
            <comment>Settings of the GSM connection.</comment>
            <translation>Settings of the GSM connection.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_newpin</source>
            <comment>New PIN</comment>
            <translation>New PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_newpin_info</source>
            <comment>Enter the new PIN code (4 digits).</comment>
            <translation>Enter the new PIN code (4 digits).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_newpin_ph</source>
            <comment>new PIN</comment>
            <translation>new PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin</source>
            <comment>PIN</comment>
            <translation>PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_alert</source>
            <comment>PIN invalid</comment>
            <translation>PIN invalid</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_info</source>
            <comment>PIN code of the SIM card.</comment>
            <translation>PIN code of the SIM card.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_ph</source>
            <comment>PIN</comment>
            <translation>PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_pin_restart</source>
            <comment>The unit restarts to use the new PIN.</comment>
            <translation>The unit restarts to use the new PIN.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_providercode</source>
            <comment>Provider code</comment>
            <translation>Provider code</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_providercode_alert</source>
            <comment>Invalid provider code, max 6 numbers</comment>
            <translation>Invalid provider code, max 6 numbers</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_providercode_info</source>
            <comment>Code of the mobile provider to use.</comment>
            <translation>Code of the mobile provider to use.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk</source>
            <comment>PUK</comment>
            <translation>PUK</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_alert</source>
            <comment>PUK invalid</comment>
            <translation>PUK invalid</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_info</source>
            <comment>PUK code of the SIM card (8 digits).</comment>
            <translation>PUK code of the SIM card (8 digits).</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_needed</source>
            <comment>The SIM card is blocked, the PUK code is needed.</comment>
            <translation>The SIM card is blocked, the PUK code is needed.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_puk_ph</source>
            <comment>PUK</comment>
            <translation>PUK</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_same_pin</source>
            <comment>The new PIN is the same as the current PIN.</comment>
            <translation>The new PIN is the same as the current PIN.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_set_pin</source>
            <comment>Set PIN</comment>
            <translation>Set PIN</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_set_puk</source>
            <comment>Enter PUK</comment>
            <translation>Enter PUK</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_sms</source>
            <comment>SMS</comment>
            <translation>SMS</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_sms_info</source>
            <comment>Send alarm messages by SMS.</comment>
            <translation>Send alarm messages by SMS.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_gsm_sms_info_klt</source>
            <comment>Send alarm messages by SMS to the call lists.</comment>
            <translation>Send alarm messages by SMS to the call lists.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_input_delay</source>
            <comment>Input delay</comment>
            <translation>Input delay</translation>
        </message>
        <message>
            <source>_txt_id_sysset_mobile_phone</source>
            <comment>Mobile phone</comment>
            <translation>Mobile phone</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc</source>
            <comment>Periodic check</comment>
            <translation>Periodic check</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_alert</source>
            <comment>Pick an interval, between 1 and 24 hours</comment>
            <translation>Pick an interval, between 1 and 24 hours</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_hours</source>
            <comment>{{num}} hours</comment>
            <translation>{{num}} hours</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_info</source>
            <comment>Send a report at a fixed interval to show that the unit works.</comment>
            <translation>Send a report at a fixed interval to show that the unit works.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_telnr</source>
            <comment>Telephone number</comment>
            <translation>Telephone number</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_telnr_info</source>
            <comment>Number that receives the periodic report.</comment>
            <translation>Number that receives the periodic report.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text</source>
            <comment>Message text</comment>
            <translation>Message text</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text_alert</source>
            <comment>Message text is required, max 48 characters</comment>
            <translation>Message text is required, max 48 characters</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text_default</source>
            <comment>{{num}} hours report</comment>
            <translation>{{num}} hours report</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_text_info</source>
            <comment>Text of the periodic report.</comment>
            <translation>Text of the periodic report.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_time</source>
            <comment>Time</comment>
            <translation>Time</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_time_alert</source>
            <comment>Enter a correct time, between 00:00 and 23:59</comment>
            <translation>Enter a correct time, between 00:00 and 23:59</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pc_time_info</source>
            <comment>Time of the first periodic report.</comment>
            <translation>Time of the first periodic report.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pr</source>
            <comment>Power recovery report</comment>
            <translation>Power recovery report</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pr_info</source>
            <comment>Report when the mains power has returned.</comment>
            <translation>Report when the mains power has returned.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_ps</source>
            <comment>Power supply</comment>
            <translation>Power supply</translation>
        </message>
        <message>
            <source>_txt_id_sysset_ps_info</source>
            <comment>How the unit is powered.</comment>
            <translation>How the unit is powered.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt</source>
            <comment>Temperature unit</comment>
            <translation>Temperature unit</translation>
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
            <translation>Unit in which temperatures are shown.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt_invalid</source>
            <comment>Invalid temperature unit</comment>
            <translation>Invalid temperature unit</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pt_k</source>
            <comment>Kelvin</comment>
            <translation>Kelvin</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd</source>
            <comment>Password</comment>
            <translation>Password</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_alert</source>
            <comment>Invalid password, minimum 4 maximum 11 characters</comment>
            <translation>Invalid password, minimum 4 maximum 11 characters</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em</source>
            <comment>Email address</comment>
            <translation>Email address</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em_alert</source>
            <comment>Invalid email address</comment>
            <translation>Invalid email address</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em_info</source>
            <comment>Address that receives a temporary password when the password is forgotten.</comment>
            <translation>Address that receives a temporary password when the password is forgotten.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_em_ph</source>
            <comment>name@example.com</comment>
            <translation>name@example.com</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn</source>
            <comment>Telephone number</comment>
            <translation>Telephone number</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn_alert</source>
            <comment>Wrong number (should start with + followed by up to 15 numbers)</comment>
            <translation>Wrong number (should start with + followed by up to 15 numbers)</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn_info</source>
            <comment>Number that receives a temporary password by SMS when the password is forgotten.</comment>
            <translation>Number that receives a temporary password by SMS when the password is forgotten.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_fg_tfn_ph</source>
            <comment>+31612345678</comment>
            <translation>+31612345678</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_info_1</source>
            <comment>Protect the settings of the unit with a password.</comment>
            <translation>Protect the settings of the unit with a password.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_info_2</source>
            <comment>Where can a temporary password be sent when the password is forgotten?</comment>
            <translation>Where can a temporary password be sent when the password is forgotten?</translation>
        </message>
        <message>
            <source>_txt_id_sysset_pwd_ph</source>
            <comment>password</comment>
            <translation>password</translation>
        </message>
        <message>
            <source>_txt_id_sysset_remote_conn</source>
            <comment>Remote connection</comment>
            <translation>Remote connection</translation>
        </message>
        <message>
            <source>_txt_id_sysset_remote_disabled_both</source>
            <comment>Ethernet and mobile data are both disabled: the unit cannot be reached remotely.</comment>
            <translation>Ethernet and mobile data are both disabled: the unit cannot be reached remotely.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_aa</source>
            <comment>Auto answer</comment>
            <translation>Auto answer</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_aa_info</source>
            <comment>Answer incoming calls automatically.</comment>
            <translation>Answer incoming calls automatically.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_br</source>
            <comment>Baud rate</comment>
            <translation>Baud rate</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_br_info</source>
            <comment>Speed of the serial port.</comment>
            <translation>Speed of the serial port.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_dtr</source>
            <comment>DTR</comment>
            <translation>DTR</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_dtr_info</source>
            <comment>Use the DTR line of the serial port.</comment>
            <translation>Use the DTR line of the serial port.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_ech</source>
            <comment>Echo</comment>
            <translation>Echo</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_ech_info</source>
            <comment>Echo the received characters.</comment>
            <translation>Echo the received characters.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_hs</source>
            <comment>Handshake</comment>
            <translation>Handshake</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_hs_info</source>
            <comment>Hardware flow control of the serial port.</comment>
            <translation>Hardware flow control of the serial port.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_info</source>
            <comment>Settings of the serial port.</comment>
            <translation>Settings of the serial port.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_mdrsp</source>
            <comment>Modem responses</comment>
            <translation>Modem responses</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_mdrsp_info</source>
            <comment>Send modem responses to the connected device.</comment>
            <translation>Send modem responses to the connected device.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_me</source>
            <comment>Modem emulation</comment>
            <translation>Modem emulation</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_me_info</source>
            <comment>The unit behaves as a Hayes modem on the serial port.</comment>
            <translation>The unit behaves as a Hayes modem on the serial port.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_par</source>
            <comment>Parameters</comment>
            <translation>Parameters</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_par_info</source>
            <comment>Data bits, parity and stop bits of the serial port.</comment>
            <translation>Data bits, parity and stop bits of the serial port.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod</source>
            <comment>Response mode</comment>
            <translation>Response mode</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod_info</source>
            <comment>Form of the modem responses.</comment>
            <translation>Form of the modem responses.</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod_num</source>
            <comment>Numeric</comment>
            <translation>Numeric</translation>
        </message>
        <message>
            <source>_txt_id_sysset_rs232_rspmod_txt</source>
            <comment>Text</comment>
            <translation>Text</translation>
        </message>
        <message>
            <source>_txt_id_ioset_clnt_contact</source>
            <comment>Client contact</comment>
            <translation>Client contact</translation>
        </message>
        <message>
            <source>_txt_id_ioset_clnt_contact_info</source>
            <comment>Report this input to the client contact.</comment>
            <translation>Report this input to the client contact.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_cooling_period</source>
            <comment>Cooling period</comment>
            <translation>Cooling period</translation>
        </message>
        <message>
            <source>_txt_id_ioset_cooling_period_info</source>
            <comment>Time the input needs to cool down before it is checked again.</comment>
            <translation>Time the input needs to cool down before it is checked again.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_disable_pump</source>
            <comment>Disable pump</comment>
            <translation>Disable pump</translation>
        </message>
        <message>
            <source>_txt_id_ioset_disable_pump_info</source>
            <comment>Switch the pump off when this input is in alarm.</comment>
            <translation>Switch the pump off when this input is in alarm.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_external_alarm_light</source>
            <comment>External alarm light</comment>
            <translation>External alarm light</translation>
        </message>
        <message>
            <source>_txt_id_ioset_external_alarm_light_info</source>
            <comment>Switch on the external alarm light when this input is in alarm.</comment>
            <translation>Switch on the external alarm light when this input is in alarm.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_in_pulse</source>
            <comment>Pulse input</comment>
            <translation>Pulse input</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_calc</source>
            <comment>Conversion</comment>
            <translation>Conversion</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay</source>
            <comment>Delay</comment>
            <translation>Delay</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay_alert</source>
            <comment>Only numbers from 0 to 3600 permitted.</comment>
            <translation>Only numbers from 0 to 3600 permitted.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delay_info</source>
            <comment>Delay time before an alarm is reported (0-3600 sec)</comment>
            <translation>Delay time before an alarm is reported (0-3600 sec)</translation>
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
            <translation>Temperature correction</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delta_t_alert</source>
            <comment>A value between -50 and +50.</comment>
            <translation>A value between -50 and +50.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_delta_t_info</source>
            <comment>What is the difference between the measured temperature and the actual temperature in {{unitName}}?</comment>
            <translation>What is the difference between the measured temperature and the actual temperature in {{unitName}}?</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_log_intv</source>
            <comment>Log interval</comment>
            <translation>Log interval</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_log_intv_alert</source>
            <comment>Choose a value from 0 up to 65 000 sec.</comment>
            <translation>Choose a value from 0 up to 65 000 sec.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_log_intv_info</source>
            <comment>Interval at which the value of the input is logged (0-65000 sec).</comment>
            <translation>Interval at which the value of the input is logged (0-65000 sec).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt1</source>
            <comment>Point 1</comment>
            <translation>Point 1</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt1_2_info</source>
            <comment>Two points that convert the measured value into the shown value.</comment>
            <translation>Two points that convert the measured value into the shown value.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt1_alert</source>
            <comment>Value ({{electrType}}) of point 1 should be less than point 2. Only values from 0 to 10 are allowed.</comment>
            <translation>Value ({{electrType}}) of point 1 should be less than point 2. Only values from 0 to 10 are allowed.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt2</source>
            <comment>Point 2</comment>
            <translation>Point 2</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pnt2_alert</source>
            <comment>The calculated value of point 2 must be greater then the value of point 1. The range is from -1000000 to +1000000.</comment>
            <translation>The calculated value of point 2 must be greater then the value of point 1. The range is from -1000000 to +1000000.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pulse</source>
            <comment>Pulse duration</comment>
            <translation>Pulse duration</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pulse_alert</source>
            <comment>Choose a value of 0 to a maximum of 99 sec.</comment>
            <translation>Choose a value of 0 to a maximum of 99 sec.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_pulse_info</source>
            <comment>Duration of the output pulse (0-99 sec).</comment>
            <translation>Duration of the output pulse (0-99 sec).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_recover</source>
            <comment>Recovery Reporting</comment>
            <translation>Recovery Reporting</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_recover_info</source>
            <comment>Should a recovery message sent after the alarm has been restored?</comment>
            <translation>Should a recovery message sent after the alarm has been restored?</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr1_name</source>
            <comment>Threshold 1</comment>
            <translation>Threshold 1</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr2_name</source>
            <comment>Threshold 2</comment>
            <translation>Threshold 2</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_act</source>
            <comment>Alarm above</comment>
            <translation>Alarm above</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_alarm_txt</source>
            <comment>Report text</comment>
            <translation>Report text</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_alarm_txt_alert</source>
            <comment>Report text is required and can be up to 24 characters long.</comment>
            <translation>Report text is required and can be up to 24 characters long.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_alert</source>
            <comment>Threshold must be within range of conversion point ({{unitMinScope}} - {{unitMaxScope}}).</comment>
            <translation>Threshold must be within range of conversion point ({{unitMinScope}} - {{unitMaxScope}}).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_inact</source>
            <comment>Alarm below</comment>
            <translation>Alarm below</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_info</source>
            <comment>Value at which the input reports an alarm.</comment>
            <translation>Value at which the input reports an alarm.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_no</source>
            <comment>No</comment>
            <translation>No</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_off</source>
            <comment>Disabled</comment>
            <translation>Disabled</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_sw_on</source>
            <comment>Enabled</comment>
            <translation>Enabled</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_thr_yes</source>
            <comment>Yes</comment>
            <translation>Yes</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit</source>
            <comment>Unit</comment>
            <translation>Unit</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit_alert</source>
            <comment>Delay time before an alarm is reported (0-3600 sec)</comment>
            <translation>Delay time before an alarm is reported (0-3600 sec)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit_info</source>
            <comment>Unit of the shown value.</comment>
            <translation>Unit of the shown value.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_input_unit_ph</source>
            <comment>bar</comment>
            <translation>bar</translation>
        </message>
        <message>
            <source>_txt_id_ioset_inv_name</source>
            <comment>Invalid name (maximum 48 characters)</comment>
            <translation>Invalid name (maximum 48 characters)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_max_thermal_failures</source>
            <comment>Maximum thermal failures</comment>
            <translation>Maximum thermal failures</translation>
        </message>
        <message>
            <source>_txt_id_ioset_max_thermal_failures_info</source>
            <comment>Number of thermal failures after which the input stays in alarm.</comment>
            <translation>Number of thermal failures after which the input stays in alarm.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_max_thermal_failures_times</source>
            <comment>times</comment>
            <translation>times</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name</source>
            <comment>Name</comment>
            <translation>Name</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name_info</source>
            <comment>Name of the input, it is shown in the alarm messages.</comment>
            <translation>Name of the input, it is shown in the alarm messages.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name_obliged</source>
            <comment>A name is required</comment>
            <translation>A name is required</translation>
        </message>
        <message>
            <source>_txt_id_ioset_name_ph</source>
            <comment>Input name</comment>
            <translation>Input name</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl</source>
            <comment>No call list coupled</comment>
            <translation>No call list coupled</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_io</source>
            <comment>Couple this input to a call list to report its alarms.</comment>
            <translation>Couple this input to a call list to report its alarms.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_net</source>
            <comment>Couple a call list to the network connection.</comment>
            <translation>Couple a call list to the network connection.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_sys</source>
            <comment>Couple a call list to the system inputs.</comment>
            <translation>Couple a call list to the system inputs.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_help_sys_klr</source>
            <comment>Couple a connection to the system inputs.</comment>
            <translation>Couple a connection to the system inputs.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_no_cl_klr</source>
            <comment>No connection coupled</comment>
            <translation>No connection coupled</translation>
        </message>
        <message>
            <source>_txt_id_ioset_not_usable</source>
            <comment>Not usable</comment>
            <translation>Not usable</translation>
        </message>
        <message>
            <source>_txt_id_ioset_not_usable_info</source>
            <comment>This input is used by the 3rd wire of the PT100 input (input {{mainWireNr}}).</comment>
            <translation>This input is used by the 3rd wire of the PT100 input (input {{mainWireNr}}).</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pt100_calc</source>
            <comment>PT100 correction</comment>
            <translation>PT100 correction</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_alert</source>
            <comment>Choose a pulse mode</comment>
            <translation>Choose a pulse mode</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_fast</source>
            <comment>Fast (1.2 ms)</comment>
            <translation>Fast (1.2 ms)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_hdr</source>
            <comment>Pulse mode</comment>
            <translation>Pulse mode</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_info</source>
            <comment>Minimum width of a pulse that is counted.</comment>
            <translation>Minimum width of a pulse that is counted.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_invalid</source>
            <comment>Invalid pulse mode</comment>
            <translation>Invalid pulse mode</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_medium</source>
            <comment>Medium (20 ms)</comment>
            <translation>Medium (20 ms)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pulse_mode_slow</source>
            <comment>Slow (100 ms)</comment>
            <translation>Slow (100 ms)</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pwr_fail_name_info</source>
            <comment>Name of the power failure input, it is shown in the alarm messages.</comment>
            <translation>Name of the power failure input, it is shown in the alarm messages.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_pwr_fail_name_ph</source>
            <comment>Power fail</comment>
            <translation>Power fail</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type</source>
            <comment>Type</comment>
            <translation>Type</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_3rd_wire</source>
            <comment>Place the 3rd wire PT100 input on input {{locThrdWire}}</comment>
            <translation>Place the 3rd wire PT100 input on input {{locThrdWire}}</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_contact</source>
            <comment>Contact</comment>
            <translation>Contact</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_contact_info</source>
            <comment>Alarm on an open or closed contact.</comment>
            <translation>Alarm on an open or closed contact.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_info</source>
            <comment>Kind of the input or output.</comment>
            <translation>Kind of the input or output.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_no</source>
            <comment>No</comment>
            <translation>No</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_pulse</source>
            <comment>Pulse</comment>
            <translation>Pulse</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_pulse_info</source>
            <comment>Counts the pulses on the input.</comment>
            <translation>Counts the pulses on the input.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt</source>
            <comment>Voltage</comment>
            <translation>Voltage</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt_act</source>
            <comment>Active</comment>
            <translation>Active</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt_idle</source>
            <comment>Idle</comment>
            <translation>Idle</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_volt_info</source>
            <comment>Alarm on the presence or absence of a voltage.</comment>
            <translation>Alarm on the presence or absence of a voltage.</translation>
        </message>
        <message>
            <source>_txt_id_ioset_type_yes</source>
            <comment>Yes</comment>
            <translation>Yes</translation>
        </message>
        <message>
            <source>_txt_id_ioset_wait_time</source>
            <comment>Wait time</comment>
            <translation>Wait time</translation>
        </message>
        <message>
            <source>_txt_id_ioset_wait_time_info</source>
            <comment>Time to wait before the output switches.</comment>
            <translation>Time to wait before the output switches.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_al</source>
            <comment>Alarm</comment>
            <translation>Alarm</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_alrm_hdr</source>
            <comment>Connect at alarm</comment>
            <translation>Connect at alarm</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_alrm_info</source>
            <comment>Set up the connection when an alarm occurs.</comment>
            <translation>Set up the connection when an alarm occurs.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_co</source>
            <comment>Continuous</comment>
            <translation>Continuous</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_con_hd</source>
            <comment>Clientmode connection setup</comment>
            <translation>Clientmode connection setup</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_con_trans</source>
            <comment>Transparent</comment>
            <translation>Transparent</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to</source>
            <comment>Connect to</comment>
            <translation>Connect to</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to_info</source>
            <comment>Address and port of the server to connect to.</comment>
            <translation>Address and port of the server to connect to.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to_ip_ph</source>
            <comment>IP address or host name</comment>
            <translation>IP address or host name</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_conn_to_port_ph</source>
            <comment>port</comment>
            <translation>port</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_fix_mde</source>
            <comment>Fixed mode</comment>
            <translation>Fixed mode</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_info</source>
            <comment>Connection trigger for clientmode</comment>
            <translation>Connection trigger for clientmode</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_lp_plc</source>
            <comment>Local port PLC</comment>
            <translation>Local port PLC</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_lp_plc_info</source>
            <comment>Port at which the local PLC connects.</comment>
            <translation>Port at which the local PLC connects.</translation>
        </message>
        <message>
            <source>_txt_id_connset_cltm_lp_plc_ph</source>
            <comment>port</comment>
            <translation>port</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_alert</source>
            <comment>Invalid interval (minimum 0 up to 9999)</comment>
            <translation>Invalid interval (minimum 0 up to 9999)</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_ed</source>
            <comment>{{ethConnIntv}} min.</comment>
            <translation>{{ethConnIntv}} min.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_hd</source>
            <comment>Connection interval ethernet</comment>
            <translation>Connection interval ethernet</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_eth_info</source>
            <comment>Interval at which the unit connects to the server via ethernet.</comment>
            <translation>Interval at which the unit connects to the server via ethernet.</translation>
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
            <translation>Connection interval mobile</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_cn_intv_gprs_info</source>
            <comment>Interval at which the unit connects to the server via the mobile network.</comment>
            <translation>Interval at which the unit connects to the server via the mobile network.</translation>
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
            <translation>Server address</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_url_alert</source>
            <comment>Invalid server address</comment>
            <translation>Invalid server address</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_url_info</source>
            <comment>Address of the server that receives the data.</comment>
            <translation>Address of the server that receives the data.</translation>
        </message>
        <message>
            <source>_txt_id_connset_logsrv_url_ph</source>
            <comment>server.example.com</comment>
            <translation>server.example.com</translation>
        </message>
        <message>
            <source>_txt_id_connset_mqtt_3g_live_on_alert</source>
            <comment>Note: There is no data connection enabled via Ethernet. When 'Remote config via 2G / 3G' is switched off, it is impossible to configure this device through Watchpost.</comment>
            <translation>Note: There is no data connection enabled via Ethernet. When 'Remote config via 2G / 3G' is switched off, it is impossible to configure this device through Watchpost.</translation>
        </message>
        <message>
            <source>_txt_id_connset_mqtt_3g_live_on_hd</source>
            <comment>Remote config via 2G / 3G</comment>
            <translation>Remote config via 2G / 3G</translation>
        </message>
        <message>
            <source>_txt_id_connset_mqtt_3g_live_on_info</source>
            <comment>Keep the mobile connection open so that the unit can be configured remotely.</comment>
            <translation>Keep the mobile connection open so that the unit can be configured remotely.</translation>
        </message>
        <message>
            <source>_txt_id_connset_no_conn_help</source>
            <comment>No connection</comment>
            <translation>No connection</translation>
        </message>
        <message>
            <source>_txt_id_connset_no_conn_help_info</source>
            <comment>Both the ethernet &amp; gprs connections are disabled. No data will be sent to the external server or datavane.</comment>
            <translation>Both the ethernet &amp; gprs connections are disabled. No data will be sent to the external server or datavane.</translation>
        </message>
        <message>
            <source>_txt_id_connset_port_alert</source>
            <comment>Invalid port (minimum 0 up to 65000)</comment>
            <translation>Invalid port (minimum 0 up to 65000)</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_con_hd</source>
            <comment>Servermode connection setup</comment>
            <translation>Servermode connection setup</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip</source>
            <comment>Device IP address</comment>
            <translation>Device IP address</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_info</source>
            <comment>Address of the device behind the unit.</comment>
            <translation>Address of the device behind the unit.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_port</source>
            <comment>Device port</comment>
            <translation>Device port</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_port_info</source>
            <comment>Port of the device behind the unit.</comment>
            <translation>Port of the device behind the unit.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_devip_port_ph</source>
            <comment>port</comment>
            <translation>port</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_fix_mde_me</source>
            <comment>Modem emulation</comment>
            <translation>Modem emulation</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_fix_mde_tp</source>
            <comment>Transparent</comment>
            <translation>Transparent</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_info</source>
            <comment>In server mode the unit waits for connections from outside.</comment>
            <translation>In server mode the unit waits for connections from outside.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_lp_rem</source>
            <comment>Listen port</comment>
            <translation>Listen port</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_lp_rem_info</source>
            <comment>Port for SCADA to connect to KLR</comment>
            <translation>Port for SCADA to connect to KLR</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_lp_rem_ph</source>
            <comment>port</comment>
            <translation>port</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl1</source>
            <comment>Whitelist address 1</comment>
            <translation>Whitelist address 1</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl2</source>
            <comment>Whitelist address 2</comment>
            <translation>Whitelist address 2</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl_alert</source>
            <comment>Invalid IP address</comment>
            <translation>Invalid IP address</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl_info</source>
            <comment>Only these addresses may connect to the unit.</comment>
            <translation>Only these addresses may connect to the unit.</translation>
        </message>
        <message>
            <source>_txt_id_connset_srvm_whl_ipadr_ph</source>
            <comment>IP address</comment>
            <translation>IP address</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_pin</source>
            <comment>Change PIN code</comment>
            <translation>Change PIN code</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_puk</source>
            <comment>Enter PUK code</comment>
            <translation>Enter PUK code</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_pw</source>
            <comment>Change password</comment>
            <translation>Change password</translation>
        </message>
        <message>
            <source>_txt_id_msb_change_pw_expl</source>
            <comment>Enter a new password for the unit.</comment>
            <translation>Enter a new password for the unit.</translation>
        </message>
        <message>
            <source>_txt_id_msb_contact_dealer</source>
            <comment>Please contact your dealer.</comment>
            <translation>Please contact your dealer.</translation>
        </message>
        <message>
            <source>_txt_id_msb_enter_tmp_pw</source>
            <comment>Enter temporary password</comment>
            <translation>Enter temporary password</translation>
        </message>
        <message>
            <source>_txt_id_msb_enter_tmp_pw_nr</source>
            <comment>Enter the temporary password that was sent to {{number}}.</comment>
            <translation>Enter the temporary password that was sent to {{number}}.</translation>
        </message>
        <message>
            <source>_txt_id_msb_err_prog_failed</source>
            <comment>Programming the settings failed.</comment>
            <translation>Programming the settings failed.</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_line1</source>
            <comment>All settings of the unit return to their factory values.</comment>
            <translation>All settings of the unit return to their factory values.</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_line2</source>
            <comment>The call lists and input names are erased.</comment>
            <translation>The call lists and input names are erased.</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_line3</source>
            <comment>Do you want to continue?</comment>
            <translation>Do you want to continue?</translation>
        </message>
        <message>
            <source>_txt_id_msb_fact_dflt_title</source>
            <comment>Factory settings</comment>
            <translation>Factory settings</translation>
        </message>
        <message>
            <source>_txt_id_msb_forgot_pw</source>
            <comment>Forgot password?</comment>
            <translation>Forgot password?</translation>
        </message>
        <message>
            <source>_txt_id_msb_forgot_pw_expl</source>
            <comment>A temporary password is sent to the number or address set in the unit.</comment>
            <translation>A temporary password is sent to the number or address set in the unit.</translation>
        </message>
        <message>
            <source>_txt_id_msb_get_settings</source>
            <comment>Reading settings ...</comment>
            <translation>Reading settings ...</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_btl1</source>
            <comment>Save and reboot</comment>
            <translation>Save and reboot</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_btl2</source>
            <comment>Save without reboot</comment>
            <translation>Save without reboot</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_btl3</source>
            <comment>Discard changes</comment>
            <translation>Discard changes</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_expl</source>
            <comment>The settings are changed. Please reboot the KLR to use the new settings.</comment>
            <translation>The settings are changed. Please reboot the KLR to use the new settings.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg1</source>
            <comment>The settings have been changed.</comment>
            <translation>The settings have been changed.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg2</source>
            <comment>The changes are not yet stored in the unit.</comment>
            <translation>The changes are not yet stored in the unit.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg3</source>
            <comment>Store the changes before you leave?</comment>
            <translation>Store the changes before you leave?</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_msg4</source>
            <comment>Unsaved changes are lost.</comment>
            <translation>Unsaved changes are lost.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_not_now</source>
            <comment>Not now</comment>
            <translation>Not now</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_reboot</source>
            <comment>Reboot KLR now?</comment>
            <translation>Reboot KLR now?</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_reboot_now</source>
            <comment>Reboot now</comment>
            <translation>Reboot now</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_bto_ttl</source>
            <comment>Back to overview</comment>
            <translation>Back to overview</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_cancel_continue</source>
            <comment>Cancel and continue</comment>
            <translation>Cancel and continue</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_continue</source>
            <comment>Continue</comment>
            <translation>Continue</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_do_prog_msg1</source>
            <comment>The settings are being programmed into the unit.</comment>
            <translation>The settings are being programmed into the unit.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_do_prog_msg2</source>
            <comment>Do not disconnect the unit.</comment>
            <translation>Do not disconnect the unit.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_do_prog_ttl</source>
            <comment>Program settings</comment>
            <translation>Program settings</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_prog_btl1</source>
            <comment>Program</comment>
            <translation>Program</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_prog_btl2</source>
            <comment>Do not program</comment>
            <translation>Do not program</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_prog_ttl</source>
            <comment>Program the changed settings?</comment>
            <translation>Program the changed settings?</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_programming</source>
            <comment>Programming ...</comment>
            <translation>Programming ...</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_rebooting</source>
            <comment>Rebooting ...</comment>
            <translation>Rebooting ...</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_sadj_btl1</source>
            <comment>Adjust settings</comment>
            <translation>Adjust settings</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_sadj_msg1</source>
            <comment>Some settings are not valid. Please adjust them first.</comment>
            <translation>Some settings are not valid. Please adjust them first.</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_sadj_ttl</source>
            <comment>Invalid settings</comment>
            <translation>Invalid settings</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_save_continue</source>
            <comment>Save and continue</comment>
            <translation>Save and continue</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_save_restart</source>
            <comment>Save and restart</comment>
            <translation>Save and restart</translation>
        </message>
        <message>
            <source>_txt_id_msb_lo_src_dial_ttl</source>
            <comment>Search dialers</comment>
            <translation>Search dialers</translation>
        </message>
        <message>
            <source>_txt_id_msb_login_expl</source>
            <comment>Enter the password of the unit.</comment>
            <translation>Enter the password of the unit.</translation>
        </message>
        <message>
            <source>_txt_id_msb_login_ttl</source>
            <comment>Log in</comment>
            <translation>Log in</translation>
        </message>
        <message>
            <source>_txt_id_msb_new_pw</source>
            <comment>New password</comment>
            <translation>New password</translation>
        </message>
        <message>
            <source>_txt_id_msb_next</source>
            <comment>Next</comment>
            <translation>Next</translation>
        </message>
        <message>
            <source>_txt_id_msb_no_tmp_pw</source>
            <comment>No temporary password received?</comment>
            <translation>No temporary password received?</translation>
        </message>
        <message>
            <source>_txt_id_msb_ok</source>
            <comment>OK</comment>
            <translation>OK</translation>
        </message>
        <message>
            <source>_txt_id_msb_pass_on_code</source>
            <comment>Pass on this code to your dealer:</comment>
            <translation>Pass on this code to your dealer:</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_current_alert</source>
            <comment>Invalid temperature</comment>
            <translation>Invalid temperature</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_desired_alert</source>
            <comment>Invalid temperature. Enter a value between -50 °C and 150 °C.</comment>
            <translation>Invalid temperature. Enter a value between -50 °C and 150 °C.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_desired_hdr</source>
            <comment>Actual temperature</comment>
            <translation>Actual temperature</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_desired_info</source>
            <comment>Enter the actual temperature at the sensor.</comment>
            <translation>Enter the actual temperature at the sensor.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_header</source>
            <comment>PT100 correction</comment>
            <translation>PT100 correction</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_measured_hdr</source>
            <comment>Measured temperature</comment>
            <translation>Measured temperature</translation>
        </message>
        <message>
            <source>_txt_id_msb_pt100_measured_info</source>
            <comment>Temperature that the unit measures now.</comment>
            <translation>Temperature that the unit measures now.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pw_eq</source>
            <comment>The passwords are not equal.</comment>
            <translation>The passwords are not equal.</translation>
        </message>
        <message>
            <source>_txt_id_msb_pw_invalid</source>
            <comment>Invalid password</comment>
            <translation>Invalid password</translation>
        </message>
        <message>
            <source>_txt_id_msb_repeat_pw</source>
            <comment>Repeat password</comment>
            <translation>Repeat password</translation>
        </message>
        <message>
            <source>_txt_id_msb_tcode_warn</source>
            <comment>The code is only valid for a short time.</comment>
            <translation>The code is only valid for a short time.</translation>
        </message>
        <message>
            <source>_txt_id_msb_tmp_pw</source>
            <comment>Temporary password</comment>
            <translation>Temporary password</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_0</source>
            <comment>No signal</comment>
            <translation>No signal</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_1</source>
            <comment>Very weak</comment>
            <translation>Very weak</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_2</source>
            <comment>Weak</comment>
            <translation>Weak</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_3</source>
            <comment>Reasonable</comment>
            <translation>Reasonable</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_4</source>
            <comment>Good</comment>
            <translation>Good</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_5</source>
            <comment>Excellent</comment>
            <translation>Excellent</translation>
        </message>
        <message>
            <source>_txt_id_stat_ant_level</source>
            <comment>Antenna level</comment>
            <translation>Antenna level</translation>
        </message>
        <message>
            <source>_txt_id_stat_debug</source>
            <comment>Debug</comment>
            <translation>Debug</translation>
        </message>
        <message>
            <source>_txt_id_stat_err_help_setting</source>
            <comment>Go to setting</comment>
            <translation>Go to setting</translation>
        </message>
        <message>
            <source>_txt_id_stat_group_cl</source>
            <comment>Call lists</comment>
            <translation>Call lists</translation>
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
            <translation>Inputs</translation>
        </message>
        <message>
            <source>_txt_id_stat_group_sim</source>
            <comment>SIM card</comment>
            <translation>SIM card</translation>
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
            <translation>IP address ethernet</translation>
        </message>
        <message>
            <source>_txt_id_stat_ipaddr_gsm</source>
            <comment>IP address mobile</comment>
            <translation>IP address mobile</translation>
        </message>
        <message>
            <source>_txt_id_stat_mac</source>
            <comment>MAC address</comment>
            <translation>MAC address</translation>
        </message>
        <message>
            <source>_txt_id_stat_model</source>
            <comment>Model</comment>
            <translation>Model</translation>
        </message>
        <message>
            <source>_txt_id_stat_no_err_enabled</source>
            <comment>No failure reporting enabled</comment>
            <translation>No failure reporting enabled</translation>
        </message>
        <message>
            <source>_txt_id_stat_off</source>
            <comment>Off</comment>
            <translation>Off</translation>
        </message>
        <message>
            <source>_txt_id_stat_on</source>
            <comment>On</comment>
            <translation>On</translation>
        </message>
        <message>
            <source>_txt_id_stat_provider</source>
            <comment>Provider</comment>
            <translation>Provider</translation>
        </message>
        <message>
            <source>_txt_id_stat_send_cmd</source>
            <comment>Send command</comment>
            <translation>Send command</translation>
        </message>
        <message>
            <source>_txt_id_stat_serial</source>
            <comment>Serial number</comment>
            <translation>Serial number</translation>
        </message>
        <message>
            <source>_txt_id_stat_soft_spec</source>
            <comment>Software special</comment>
            <translation>Software special</translation>
        </message>
        <message>
            <source>_txt_id_stat_soft_ver</source>
            <comment>Software version</comment>
            <translation>Software version</translation>
        </message>
        <message>
            <source>_txt_id_stat_tabhdr</source>
            <comment>Current status</comment>
            <translation>Current status</translation>
        </message>
        <message>
            <source>_txt_id_stat_unknown</source>
            <comment>Unknown</comment>
            <translation>Unknown</translation>
        </message>
        <message>
            <source>_txt_id_cl_accept_time</source>
            <comment>Acceptance time</comment>
            <translation>Acceptance time</translation>
        </message>
        <message>
            <source>_txt_id_cl_accept_time_ph</source>
            <comment>min.</comment>
            <translation>min.</translation>
        </message>
        <message>
            <source>_txt_id_cl_accepttime_alert</source>
            <comment>Invalid acceptance time (up to 255 min.)</comment>
            <translation>Invalid acceptance time (up to 255 min.)</translation>
        </message>
        <message>
            <source>_txt_id_cl_add_contact</source>
            <comment>Add contact</comment>
            <translation>Add contact</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts</source>
            <comment>Contacts</comment>
            <translation>Contacts</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help</source>
            <comment>The contacts are called in this order until one accepts the alarm.</comment>
            <translation>The contacts are called in this order until one accepts the alarm.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_klt</source>
            <comment>The contacts receive the alarm messages by SMS.</comment>
            <translation>The contacts receive the alarm messages by SMS.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_klt_v1</source>
            <comment>The contacts receive the alarm messages by SMS, one after the other.</comment>
            <translation>The contacts receive the alarm messages by SMS, one after the other.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_klt_v2</source>
            <comment>The contacts receive the alarm messages by SMS, all at once.</comment>
            <translation>The contacts receive the alarm messages by SMS, all at once.</translation>
        </message>
        <message>
            <source>_txt_id_cl_contacts_help_v2</source>
            <comment>The contacts are called in this order; each must accept within the acceptance time.</comment>
            <translation>The contacts are called in this order; each must accept within the acceptance time.</translation>
        </message>
        <message>
            <source>_txt_id_cl_name</source>
            <comment>Name</comment>
            <translation>Name</translation>
        </message>
        <message>
            <source>_txt_id_cl_name_alert</source>
            <comment>Invalid name (up to 32 characters)</comment>
            <translation>Invalid name (up to 32 characters)</translation>
        </message>
        <message>
            <source>_txt_id_cl_name_ph</source>
            <comment>Contact name</comment>
            <translation>Contact name</translation>
        </message>
        <message>
            <source>_txt_id_cl_no_contacts</source>
            <comment>No contacts</comment>
            <translation>No contacts</translation>
        </message>
        <message>
            <source>_txt_id_cl_no_gsm_help</source>
            <comment>GSM is disabled</comment>
            <translation>GSM is disabled</translation>
        </message>
        <message>
            <source>_txt_id_cl_no_gsm_help_info</source>
            <comment>Enable GSM in the system settings to use the call lists.</comment>
            <translation>Enable GSM in the system settings to use the call lists.</translation>
        </message>
        <message>
            <source>_txt_id_cl_nr_minutes</source>
            <comment>{{nrMin}} min.</comment>
            <translation>{{nrMin}} min.</translation>
        </message>
        <message>
            <source>_txt_id_cl_number</source>
            <comment>Number</comment>
            <translation>Number</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_alert</source>
            <comment>Wrong number (should start with + followed by up to 15 numbers)</comment>
            <translation>Wrong number (should start with + followed by up to 15 numbers)</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_alert_v2</source>
            <comment>Wrong number (should start with + followed by up to 15 numbers)</comment>
            <translation>Wrong number (should start with + followed by up to 15 numbers)</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_ph</source>
            <comment>+31612345678</comment>
            <translation>+31612345678</translation>
        </message>
        <message>
            <source>_txt_id_cl_number_v2</source>
            <comment>Telephone number</comment>
            <translation>Telephone number</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err</source>
            <comment>Inputs &amp; failures</comment>
            <translation>Inputs &amp; failures</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err_0_io</source>
            <comment>Failures</comment>
            <translation>Failures</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err_help</source>
            <comment>Which inputs and failures does this call list report?</comment>
            <translation>Which inputs and failures does this call list report?</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_in_err_help_0_io</source>
            <comment>Which failures does this call list report?</comment>
            <translation>Which failures does this call list report?</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_inp_name</source>
            <comment>No name</comment>
            <translation>No name</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_no_inp_name</source>
            <comment>No inputs or failures</comment>
            <translation>No inputs or failures</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_no_inp_subtitle</source>
            <comment>Couple inputs or failures to this call list.</comment>
            <translation>Couple inputs or failures to this call list.</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_pwrfail_name</source>
            <comment>Mains failure</comment>
            <translation>Mains failure</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_pwrfail_subtitle</source>
            <comment>Mains failure dialer</comment>
            <translation>Mains failure dialer</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_syserr_name</source>
            <comment>System malfunction</comment>
            <translation>System malfunction</translation>
        </message>
        <message>
            <source>_txt_id_cl_rel_syserr_subtitle</source>
            <comment>Various error messages (among others sim, antenna)</comment>
            <translation>Various error messages (among others sim, antenna)</translation>
        </message>
        <message>
            <source>_txt_id_cl_subtitle</source>
            <comment>Call list settings</comment>
            <translation>Call list settings</translation>
        </message>
        <message>
            <source>_txt_id_cl_tabhdr</source>
            <comment>Call lists</comment>
            <translation>Call lists</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext</source>
            <comment>External communication</comment>
            <translation>External communication</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext_gprs</source>
            <comment>Mobile (GPRS)</comment>
            <translation>Mobile (GPRS)</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext_info</source>
            <comment>How does the KLR connect to the outside world?</comment>
            <translation>How does the KLR connect to the outside world?</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_ext_redundant</source>
            <comment>Redundant (ethernet and mobile)</comment>
            <translation>Redundant (ethernet and mobile)</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local</source>
            <comment>Local communication</comment>
            <translation>Local communication</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local_ethernet</source>
            <comment>Ethernet</comment>
            <translation>Ethernet</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local_info</source>
            <comment>How is the KLR connected to your local device?</comment>
            <translation>How is the KLR connected to your local device?</translation>
        </message>
        <message>
            <source>_txt_id_modemset_comm_local_rs232</source>
            <comment>RS-232</comment>
            <translation>RS-232</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_alert</source>
            <comment>Invalid connection string, max 12 characters.</comment>
            <translation>Invalid connection string, max 12 characters.</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_hdr</source>
            <comment>Connection string</comment>
            <translation>Connection string</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_info</source>
            <comment>Connection string sent at initial connection to the server. When enabled, both used in client and servermode. Max 12 characters</comment>
            <translation>Connection string sent at initial connection to the server. When enabled, both used in client and servermode. Max 12 characters</translation>
        </message>
        <message>
            <source>_txt_id_modemset_conn_str_ph</source>
            <comment>connection string</comment>
            <translation>connection string</translation>
        </message>
        <message>
            <source>_txt_id_modemset_no_gsm_help</source>
            <comment>Mobile data is disabled</comment>
            <translation>Mobile data is disabled</translation>
        </message>
        <message>
            <source>_txt_id_modemset_no_gsm_help_info</source>
            <comment>Enable mobile data in the system settings to use this connection.</comment>
            <translation>Enable mobile data in the system settings to use this connection.</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger</source>
            <comment>Connection trigger</comment>
            <translation>Connection trigger</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_both</source>
            <comment>Client and server mode</comment>
            <translation>Client and server mode</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_cltm</source>
            <comment>Client mode</comment>
            <translation>Client mode</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_info</source>
            <comment>Which mode sets up the connection?</comment>
            <translation>Which mode sets up the connection?</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_invalid</source>
            <comment>Invalid connection trigger</comment>
            <translation>Invalid connection trigger</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_none</source>
            <comment>None</comment>
            <translation>None</translation>
        </message>
        <message>
            <source>_txt_id_modemset_trigger_srvm</source>
            <comment>Server mode</comment>
            <translation>Server mode</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_hdr</source>
            <comment>Alarm reporting</comment>
            <translation>Alarm reporting</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_info</source>
            <comment>Where are the alarms of this input reported?</comment>
            <translation>Where are the alarms of this input reported?</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_noconn</source>
            <comment>No connection</comment>
            <translation>No connection</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_srv</source>
            <comment>Server</comment>
            <translation>Server</translation>
        </message>
        <message>
            <source>_txt_id_iorel_alrm_subttl</source>
            <comment>Report alarms to the server</comment>
            <translation>Report alarms to the server</translation>
        </message>
        <message>
            <source>_txt_id_iorel_cl</source>
            <comment>Call lists</comment>
            <translation>Call lists</translation>
        </message>
        <message>
            <source>_txt_id_iorel_cl_info</source>
            <comment>Which call lists receive the alarms of this input?</comment>
            <translation>Which call lists receive the alarms of this input?</translation>
        </message>
        <message>
            <source>_txt_id_iorel_clnt_contact</source>
            <comment>Client contact</comment>
            <translation>Client contact</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn</source>
            <comment>Connections</comment>
            <translation>Connections</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_info</source>
            <comment>Which connections report this input?</comment>
            <translation>Which connections report this input?</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_repsrv_noconn</source>
            <comment>No server connection</comment>
            <translation>No server connection</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_repsrv_srv</source>
            <comment>Datavane</comment>
            <translation>Datavane</translation>
        </message>
        <message>
            <source>_txt_id_iorel_conn_repsrv_subttl</source>
            <comment>Report to the server</comment>
            <translation>Report to the server</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_cl</source>
            <comment>No call lists</comment>
            <translation>No call lists</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_cl_subttl</source>
            <comment>Create a call list first.</comment>
            <translation>Create a call list first.</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_data_help</source>
            <comment>No data</comment>
            <translation>No data</translation>
        </message>
        <message>
            <source>_txt_id_iorel_no_data_help_info</source>
            <comment>The data of this input are not available.</comment>
            <translation>The data of this input are not available.</translation>
        </message>
        <message>
            <source>_txt_id_iorel_sel_cl</source>
            <comment>Call List {{clNr}}</comment>
            <translation>Call List {{clNr}}</translation>
        </message>
        <message>
            <source>_txt_id_iorel_sel_cl_no_cont</source>
            <comment>Call list without contacts</comment>
            <translation>Call list without contacts</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_autologon_nm</source>
            <comment>Autologon</comment>
            <translation>Autologon</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_autologon_subttl</source>
            <comment>Autologon settings</comment>
            <translation>Autologon settings</translation>
        </message>
        <message>
            <source>_txt_id_modem_cltm_nm</source>
            <comment>Clientmode</comment>
            <translation>Clientmode</translation>
        </message>
        <message>
            <source>_txt_id_modem_cltm_subttl</source>
            <comment>Client mode settings</comment>
            <translation>Client mode settings</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_conn_nm</source>
            <comment>Connection</comment>
            <translation>Connection</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_conn_subttl</source>
            <comment>Connection settings</comment>
            <translation>Connection settings</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modemcnf_nm</source>
            <comment>Modem configuration</comment>
            <translation>Modem configuration</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modemcnf_subttl</source>
            <comment>Modem configuration settings</comment>
            <translation>Modem configuration settings</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modememu_nm</source>
            <comment>Modem emulation</comment>
            <translation>Modem emulation</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_modememu_subttl</source>
            <comment>Modem emulation settings</comment>
            <translation>Modem emulation settings</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_rs232_nm</source>
            <comment>RS-232</comment>
            <translation>RS-232</translation>
        </message>
        <message>
            <source>_txt_id_modemsdb_rs232_subttl</source>
            <comment>Serial port settings</comment>
            <translation>Serial port settings</translation>
        </message>
        <message>
            <source>_txt_id_modem_srvm_nm</source>
            <comment>Servermode</comment>
            <translation>Servermode</translation>
        </message>
        <message>
            <source>_txt_id_modem_srvm_subttl</source>
            <comment>Server mode settings</comment>
            <translation>Server mode settings</translation>
        </message>
        <message>
            <source>_txt_id_graph_clientmode</source>
            <comment>Clientmode</comment>
            <translation>Clientmode</translation>
        </message>
        <message>
            <source>_txt_id_graph_controller</source>
            <comment>Controller</comment>
            <translation>Controller</translation>
        </message>
        <message>
            <source>_txt_id_graph_extern</source>
            <comment>External</comment>
            <translation>External</translation>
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
            <translation>Local</translation>
        </message>
        <message>
            <source>_txt_id_graph_plc</source>
            <comment>PLC</comment>
            <translation>PLC</translation>
        </message>
        <message>
            <source>_txt_id_graph_remote</source>
            <comment>Remote</comment>
            <translation>Remote</translation>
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
            <translation>Servermode</translation>
        </message>
        <message>
            <source>_txt_id_graph_klr</source>
            <comment>KLR</comment>
            <translation>KLR</translation>
        </message>
        <message>
            <source>_txt_id_ovw_btn_apply_reboot</source>
            <comment>Apply and reboot</comment>
            <translation>Apply and reboot</translation>
        </message>
        <message>
            <source>_txt_id_ovw_btn_back_to_overview</source>
            <comment>Back to overview</comment>
            <translation>Back to overview</translation>
        </message>
        <message>
            <source>_txt_id_ovw_btn_progsettings</source>
            <comment>Program settings</comment>
            <translation>Program settings</translation>
        </message>
        <message>
            <source>_txt_id_ovw_btn_search_dialers</source>
            <comment>Search dialers</comment>
            <translation>Search dialers</translation>
        </message>
        <message>
            <source>_txt_id_ovw_dlrs_found</source>
            <comment>{{nrDialers}} dialers found in the network</comment>
            <translation>{{nrDialers}} dialers found in the network</translation>
        </message>
        <message>
            <source>_txt_id_ovw_ipaddr</source>
            <comment>IP address</comment>
            <translation>IP address</translation>
        </message>
        <message>
            <source>_txt_id_ovw_locname</source>
            <comment>Location name</comment>
            <translation>Location name</translation>
        </message>
        <message>
            <source>_txt_id_ovw_macaddr</source>
            <comment>MAC address</comment>
            <translation>MAC address</translation>
        </message>
        <message>
            <source>_txt_id_ovw_serial</source>
            <comment>Serial number</comment>
            <translation>Serial number</translation>
        </message>
        <message>
            <source>_txt_id_ovw_subtitle</source>
            <comment>Choose a dialer to configure</comment>
            <translation>Choose a dialer to configure</translation>
        </message>
        <message>
            <source>_txt_id_ovw_title</source>
            <comment>KL dialers</comment>
            <translation>KL dialers</translation>
        </message>
        <message>
            <source>_txt_id_ovw_type</source>
            <comment>Type</comment>
            <translation>Type</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_dev_nm</source>
            <comment>Device</comment>
            <translation>Device</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_dev_subttl</source>
            <comment>Name, timeouts, temperature unit</comment>
            <translation>Name, timeouts, temperature unit</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_eth_nm</source>
            <comment>Ethernet</comment>
            <translation>Ethernet</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_eth_subttl</source>
            <comment>DHCP, network settings</comment>
            <translation>DHCP, network settings</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_fact_dflt_nm</source>
            <comment>Factory settings</comment>
            <translation>Factory settings</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_fact_dflt_subttl</source>
            <comment>Return to factory settings</comment>
            <translation>Return to factory settings</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_gsm_nm</source>
            <comment>GSM</comment>
            <translation>GSM</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_gsm_subttl</source>
            <comment>SIM, PIN, SMS, mobile data</comment>
            <translation>SIM, PIN, SMS, mobile data</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_rs232_nm</source>
            <comment>RS-232</comment>
            <translation>RS-232</translation>
        </message>
        <message>
            <source>_txt_id_syssdb_rs232_subttl</source>
            <comment>Serial port settings</comment>
            <translation>Serial port settings</translation>
        </message>
        <message>
            <source>_txt_id_connrel_inp_info</source>
            <comment>Which inputs and failures does this connection report?</comment>
            <translation>Which inputs and failures does this connection report?</translation>
        </message>
        <message>
            <source>_txt_id_connrel_no_inp_subttl</source>
            <comment>Couple inputs or failures to this connection.</comment>
            <translation>Couple inputs or failures to this connection.</translation>
        </message>
        <message>
            <source>_txt_id_error_authenticated</source>
            <comment>Not logged in to the unit.</comment>
            <translation>Not logged in to the unit.</translation>
        </message>
        <message>
            <source>_txt_id_error_connection_lost</source>
            <comment>The connection with the unit is lost.</comment>
            <translation>The connection with the unit is lost.</translation>
        </message>
        <message>
            <source>_txt_id_error_dialer_connection</source>
            <comment>No connection with the dialer.</comment>
            <translation>No connection with the dialer.</translation>
        </message>
        <message>
            <source>_txt_id_error_in_use</source>
            <comment>The unit is in use by another user.</comment>
            <translation>The unit is in use by another user.</translation>
        </message>
        <message>
            <source>_txt_id_error_no_connection</source>
            <comment>No connection.</comment>
            <translation>No connection.</translation>
        </message>
        <message>
            <source>_txt_id_error_precondition</source>
            <comment>The unit is not ready for this action.</comment>
            <translation>The unit is not ready for this action.</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_not_used</source>
            <comment>Not used</comment>
            <translation>Not used</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_pt100</source>
            <comment>3rd wire PT100 input {{mainWireNr}}</comment>
            <translation>3rd wire PT100 input {{mainWireNr}}</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_pwrfail_name</source>
            <comment>Power fail</comment>
            <translation>Power fail</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_pwrfail_subtitle</source>
            <comment>Mains power input</comment>
            <translation>Mains power input</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_syserr_name</source>
            <comment>System failures</comment>
            <translation>System failures</translation>
        </message>
        <message>
            <source>_txt_id_iosdb_syserr_subtitle</source>
            <comment>Failures of the unit itself</comment>
            <translation>Failures of the unit itself</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_keepalive</source>
            <comment>Keep-alive</comment>
            <translation>Keep-alive</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_keepalive_info</source>
            <comment>Keep-alive time for connection (1-60 min.).</comment>
            <translation>Keep-alive time for connection (1-60 min.).</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_password_info</source>
            <comment>MQTT password (0-20 characters).</comment>
            <translation>MQTT password (0-20 characters).</translation>
        </message>
        <message>
            <source>_txt_id_mqttserver_username_info</source>
            <comment>MQTT username (0-20 characters).</comment>
            <translation>MQTT username (0-20 characters).</translation>
        </message>
        <message>
            <source>_txt_id_pwr_syserr_err</source>
            <comment>Report failure</comment>
            <translation>Report failure</translation>
        </message>
        <message>
            <source>_txt_id_pwr_syserr_err_info</source>
            <comment>Should a message be sent when this failure occurs?</comment>
            <translation>Should a message be sent when this failure occurs?</translation>
        </message>
        <message>
            <source>_txt_id_refresh_15min</source>
            <comment>15 minutes</comment>
            <translation>15 minutes</translation>
        </message>
        <message>
            <source>_txt_id_refresh_1min</source>
            <comment>1 minute</comment>
            <translation>1 minute</translation>
        </message>
        <message>
            <source>_txt_id_refresh_2min</source>
            <comment>2 minutes</comment>
            <translation>2 minutes</translation>
        </message>
        <message>
            <source>_txt_id_refresh_30sec</source>
            <comment>30 seconds</comment>
            <translation>30 seconds</translation>
        </message>
        <message>
            <source>_txt_id_refresh_5min</source>
            <comment>5 minutes</comment>
            <translation>5 minutes</translation>
        </message>
        <message>
            <source>_txt_id_refresh_auto</source>
            <comment>Automatic refresh</comment>
            <translation>Automatic refresh</translation>
        </message>
        <message>
            <source>_txt_id_tabbar_callists</source>
            <comment>Call lists</comment>
            <translation>Call lists</translation>
        </message>
        <message>
            <source>_txt_id_tabbar_connections</source>
            <comment>Connections</comment>
            <translation>Connections</translation>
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
            <translation>System</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srv_subttl</source>
            <comment>Server for data and alarms</comment>
            <translation>Server for data and alarms</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname</source>
            <comment>Datavane</comment>
            <translation>Datavane</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname_custom</source>
            <comment>Custom server</comment>
            <translation>Custom server</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname_http_custom</source>
            <comment>Custom HTTP server</comment>
            <translation>Custom HTTP server</translation>
        </message>
        <message>
            <source>_txt_id_connsdb_srvname_mqtt_custom</source>
            <comment>Custom MQTT server</comment>
            <translation>Custom MQTT server</translation>
        </message>
        <message>
            <source>_txt_id_modemset_autologon_hdr</source>
            <comment>Autologon (local &amp; external)</comment>
            <translation>Autologon (local &amp; external)</translation>
        </message>
        <message>
            <source>_txt_id_modemset_autologon_help</source>
            <comment>When enabled a local PLC will automatically connect with an external (SCADA) connection.</comment>
            <translation>When enabled a local PLC will automatically connect with an external (SCADA) connection.</translation>
        </message>
        <message>
            <source>_txt_id_modem_not_set_up</source>
            <comment>Not set up</comment>
            <translation>Not set up</translation>
        </message>
        <message>
            <source>_txt_id_modem_subtitle</source>
            <comment>Modem settings</comment>
            <translation>Modem settings</translation>
        </message>
        <message>
            <source>_txt_id_main_adapt</source>
            <comment>Edit</comment>
            <translation>Edit</translation>
        </message>
        <message>
            <source>_txt_id_main_cancel</source>
            <comment>Cancel</comment>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>_txt_id_main_confirm</source>
            <comment>Confirm</comment>
            <translation>Confirm</translation>
        </message>
        <message>
            <source>_txt_id_mqtt_server_info</source>
            <comment>Settings of the MQTT server.</comment>
            <translation>Settings of the MQTT server.</translation>
        </message>
        <message>
            <source>_txt_id_mqtt_server_subttl</source>
            <comment>MQTT server</comment>
            <translation>MQTT server</translation>
        </message>
        <message>
            <source>_txt_id_clsdb_clist</source>
            <comment>Call List {{listNr}}</comment>
            <translation>Call List {{listNr}}</translation>
        </message>
        <message>
            <source>_txt_id_conn_subtitle</source>
            <comment>Connection settings</comment>
            <translation>Connection settings</translation>
        </message>
        <message>
            <source>_txt_id_gsm_pin_enabled</source>
            <comment>PIN code enabled</comment>
            <translation>PIN code enabled</translation>
        </message>
        <message>
            <source>_txt_id_hlp_search_dlrs</source>
            <comment>Search the network for dialers.</comment>
            <translation>Search the network for dialers.</translation>
        </message>
        <message>
            <source>_txt_id_invalid_ip_alert</source>
            <comment>Invalid IP address</comment>
            <translation>Invalid IP address</translation>
        </message>
        <message>
            <source>_txt_id_io_subtitle</source>
            <comment>Input and output settings</comment>
            <translation>Input and output settings</translation>
        </message>
        <message>
            <source>_txt_id_search_dlrs</source>
            <comment>Searching for dialers ...</comment>
            <translation>Searching for dialers ...</translation>
        </message>
        <message>
            <source>_txt_id_system_subtitle</source>
            <comment>System settings</comment>
            <translation>System settings</translation>
        </message>
    </context>
</TS>
