<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>EZDError</name>
    <message>
        <source>アイコン イメージが不正です: %1</source>
        <translation>Not a valid icon image: %1</translation>
    </message>
    <message>
        <source>ビットマップイメージが不正です</source>
        <translation>Not a valid bitmap image.</translation>
    </message>
    <message>
        <source>ファイル %1 は開けません</source>
        <translation>Cannot open the file %1.</translation>
    </message>
    <message>
        <source>ファイル %1 に書き込めません</source>
        <translation>Cannot write the file %1.</translation>
    </message>
    <message>
        <source>情報の取得に失敗しました</source>
        <translation>Could not read the version information.</translation>
    </message>
    <message>
        <source>スキンの %1 が大きすぎます: %2</source>
        <translation>The skin&apos;s %1 is too large: %2.</translation>
    </message>
    <message>
        <source>スキンの %1 の %2 が大きすぎます: %3</source>
        <translation>The skin&apos;s %2 in section %1 is too large: %3.</translation>
    </message>
    <message>
        <source>ファイル %1 を削除できません</source>
        <translation>Cannot remove the file %1.</translation>
    </message>
    <message>
        <source>ビットマップイメージが大きすぎます (%1 x %2)</source>
        <translation>The bitmap image is too large (%1 x %2).</translation>
    </message>
    <message>
        <source>ファイル %1 の画像が大きすぎます (%2 x %3)</source>
        <translation>The picture in the file %1 is too large (%2 x %3).</translation>
    </message>
    <message>
        <source>ファイル %1 の画像が大きすぎます</source>
        <translation>The picture in the file %1 is too large.</translation>
    </message>
    <message>
        <source>ファイル %1 は大きすぎるため読み込めません</source>
        <translation>The file %1 is too large to read.</translation>
    </message>
    <message>
        <source>スキンの %1 のグラフが大きすぎます: %2 x %3</source>
        <translation>The skin&apos;s graph in section %1 is too large: %2 x %3.</translation>
    </message>
    <message>
        <source>設定ファイル %1 は大きすぎるため読み込めません。既定の設定で起動します。この設定ファイルは上書きしません。</source>
        <translation>The settings file %1 is too large to read. Zindrel starts with its default settings and will not overwrite that file.</translation>
    </message>
    <message>
        <source>設定ファイル %1 を読み込めません。既定の設定で起動します。この設定ファイルは上書きしません。</source>
        <translation>Cannot read the settings file %1. Zindrel starts with its default settings and will not overwrite that file.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 が壊れていますが、%2 を移せません: %3。
通信量の履歴は記録されません。</source>
        <translation>The traffic history file %1 is damaged, but %2 cannot be moved aside: %3.
No traffic history will be recorded.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 を開けません: %2。
通信量の履歴は記録されません。</source>
        <translation>Cannot open the traffic history file %1: %2.
No traffic history will be recorded.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 に書き込めません: %2。
書き込めるようになるまで、記録は保留されます。</source>
        <translation>Cannot write to the traffic history file %1: %2.
The traffic is kept until the file can be written again.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 を読めません: %2。</source>
        <translation>Cannot read the traffic history file %1: %2.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイルが壊れていたため %1 として残し、新しい履歴を始めました。</source>
        <translation>The traffic history file was damaged: it was kept as %1 and a new history was started.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 は、この版より新しい Zindrel が作ったものです。
通信量の履歴は記録されません。</source>
        <translation>The traffic history file %1 was made by a newer version of Zindrel.
No traffic history will be recorded.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 には、ほかの Zindrel が記録しています。
この Zindrel は通信量の履歴を記録しません。</source>
        <translation>Another Zindrel is recording into the traffic history file %1.
This Zindrel records no traffic history.</translation>
    </message>
    <message>
        <source>ファイル %1 はビットマップイメージとして不正です</source>
        <translation>The file %1 is not a valid bitmap image.</translation>
    </message>
    <message>
        <source>ファイル %1 は画像の途中で終わっています</source>
        <translation>The file %1 ends before its picture does.</translation>
    </message>
    <message>
        <source>ほかのプログラムが使用中です</source>
        <translation>another program is using it</translation>
    </message>
    <message>
        <source>読み書きできません</source>
        <translation>it cannot be read or written</translation>
    </message>
    <message>
        <source>ディスクがいっぱいです</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>読み書きに失敗しました</source>
        <translation>reading or writing failed</translation>
    </message>
    <message>
        <source>メモリが足りません</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>データベースのエラーです</source>
        <translation>database error</translation>
    </message>
    <message>
        <source>ファイルが壊れています</source>
        <translation>the file is damaged</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 は古い形式です。Zindrel を一度起動すると新しい形式になります。</source>
        <translation>The traffic history file %1 is in an older format. Start Zindrel once to bring it up to date.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 は、この版より新しい Zindrel が作ったものです。</source>
        <translation>The traffic history file %1 was made by a newer version of Zindrel.</translation>
    </message>
    <message>
        <source>FIFO です</source>
        <translation>a FIFO</translation>
    </message>
    <message>
        <source>フォルダーです</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>デバイスです</source>
        <translation>a device</translation>
    </message>
    <message>
        <source>ソケットです</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>リンクです</source>
        <translation>a link</translation>
    </message>
    <message>
        <source>通常のファイルではありません</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 は通常のファイルではありません (%2)。
通信量の履歴は記録されません。</source>
        <translation>The traffic history file %1 is not a regular file (%2).
No traffic history is recorded.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 は通常のファイルではありません (%2)。</source>
        <translation>The traffic history file %1 is not a regular file (%2).</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 は使いません: %2 はほかのユーザーのものです。
通信量の履歴は記録されません。</source>
        <translation>The traffic history file %1 is not used: %2 belongs to another user.
No traffic history is recorded.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 は読みません: %2 はほかのユーザーのものです。</source>
        <translation>The traffic history file %1 is not read: %2 belongs to another user.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 は通信量の履歴ではありません: %2。</source>
        <translation>The traffic history file %1 is not a traffic history: %2.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 はリンクですが、その先の %2 がありません。
通信量の履歴は記録されません。</source>
        <translation>The traffic history file %1 is a link to %2, which does not exist.
No traffic history is recorded.</translation>
    </message>
    <message>
        <source>空のファイルです</source>
        <translation>it is empty</translation>
    </message>
    <message>
        <source>SQLite のデータベースではありません</source>
        <translation>it is not an SQLite database</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 は壊れています。どこが壊れているかは sqlite3 で PRAGMA quick_check を実行するとわかります。</source>
        <translation>The traffic history file %1 is damaged; run PRAGMA quick_check on it in sqlite3 to see where.</translation>
    </message>
    <message>
        <source>Zindrel の表がありません</source>
        <translation>it holds no tables of Zindrel</translation>
    </message>
    <message>
        <source>通信量の履歴ファイルのロック %1 は、このユーザーの通常のファイルではありません。
通信量の履歴は記録されません。</source>
        <translation>The traffic history lock %1 is not a regular file of this user.
No traffic history is recorded.</translation>
    </message>
    <message>
        <source>設定ファイル %1 は、ほかのユーザーのもの (ファイル、リンクまたはフォルダー) なので使いません。既定の設定で起動します。この設定ファイルには書き込みません。</source>
        <translation>The settings file %1 is not used: it, a link to it or its folder belongs to another user. Starting with the default settings; this settings file will not be written.</translation>
    </message>
    <message>
        <source>カーネルからカウンターを得られません</source>
        <translation>The kernel gave no counters</translation>
    </message>
    <message>
        <source>デフォルト ゲートウェイがありません</source>
        <translation>There is no default gateway</translation>
    </message>
    <message>
        <source>ルーターのアドレス %1 を解決できません</source>
        <translation>The router&apos;s address %1 does not resolve</translation>
    </message>
    <message>
        <source>ルーターの最初の応答を待っています</source>
        <translation>Waiting for the router&apos;s first answer</translation>
    </message>
    <message>
        <source>ルーターの応答に 1 秒以上かかりました</source>
        <translation>The router took longer than 1 s to answer</translation>
    </message>
    <message>
        <source>1 秒以内にルーターの応答がありません</source>
        <translation>No answer from the router within 1 s</translation>
    </message>
    <message>
        <source>%1 のポート %2 から 1 秒以内に SNMP の応答がありません (SNMP は有効ですか、コミュニティは正しいですか)</source>
        <translation>No SNMP answer from %1 port %2 within 1 s (is SNMP on, and the community right?)</translation>
    </message>
    <message>
        <source>%1 への SNMP の問い合わせに失敗しました</source>
        <translation>The SNMP question to %1 failed</translation>
    </message>
    <message>
        <source>%1 への SNMP セッションを開けません</source>
        <translation>Cannot open an SNMP session to %1</translation>
    </message>
    <message>
        <source>ルーターが SNMP の問い合わせを拒否しました: %1</source>
        <translation>The router refused the SNMP question: %1</translation>
    </message>
    <message>
        <source>ルーターに %1 という名前のインターフェースがありません</source>
        <translation>The router has no interface named %1</translation>
    </message>
    <message>
        <source>ルーターはインターフェースのカウンターを公開していません</source>
        <translation>The router publishes no interface counters</translation>
    </message>
    <message>
        <source>ルーターに %1 のカウンターがありません</source>
        <translation>The router has no counters for %1</translation>
    </message>
    <message>
        <source>%1 のルーターは UPnP の検索に応答しません</source>
        <translation>The router at %1 does not answer UPnP discovery</translation>
    </message>
    <message>
        <source>UPnP のルーターが応答しません</source>
        <translation>No UPnP router answers</translation>
    </message>
    <message>
        <source>%1 で応答した UPnP のルーターはありません</source>
        <translation>No UPnP router answered on %1</translation>
    </message>
    <message>
        <source>見つかった UPnP 機器は WAN のカウンターを持つインターネット ゲートウェイではありません</source>
        <translation>The UPnP device found is no internet gateway with WAN counters</translation>
    </message>
    <message>
        <source>%1 から UPnP の応答がありません</source>
        <translation>No UPnP answer from %1</translation>
    </message>
    <message>
        <source>ルーターの UPnP の応答が長すぎます</source>
        <translation>The router&apos;s UPnP answer is too long</translation>
    </message>
    <message>
        <source>ルーターの UPnP の応答 %1 はカウンターではありません</source>
        <translation>The router&apos;s UPnP answer %1 is not a counter</translation>
    </message>
    <message>
        <source>ルーターが UPnP のエラー %1 を返しました: %2</source>
        <translation>The router answered UPnP error %1: %2</translation>
    </message>
    <message>
        <source>ルーターの UPnP の応答に %1 がありません</source>
        <translation>The router&apos;s UPnP answer holds no %1</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 の上限を変えられません: %2。</source>
        <translation>The allowance in the traffic history file %1 cannot be changed: %2.</translation>
    </message>
    <message>
        <source>ルーターのモジュールを読み込めません: %1</source>
        <translation>Cannot load the router module: %1</translation>
    </message>
</context>
<context>
    <name>Subcommands</name>
    <message>
        <source>%1 を起動できません: %2</source>
        <translation>Cannot start %1: %2</translation>
    </message>
</context>
<context>
    <name>TAllowanceCommand</name>
    <message>
        <source>&apos;%1&apos; の値 &apos;%2&apos; は 0.1 GB から 1000000 GB の大きさ (50GB、500MB など) ではありません。</source>
        <translation>the value &apos;%2&apos; of &apos;%1&apos; is not a size from 0.1 GB to 1000000 GB (such as 50GB or 500MB).</translation>
    </message>
    <message>
        <source>&apos;%1&apos; の値 &apos;%2&apos; は 1 から 1000 の百分率の並び (80,100 など) ではありません。</source>
        <translation>the value &apos;%2&apos; of &apos;%1&apos; is not a list of percentages from 1 to 1000 (such as 80,100).</translation>
    </message>
    <message>
        <source>&apos;--allowance&apos; と &apos;--totals&apos; は同時に使えません。</source>
        <translation>&apos;--allowance&apos; cannot be used with &apos;--totals&apos;.</translation>
    </message>
    <message>
        <source>&apos;--clear&apos; は &apos;--limit&apos;、&apos;--reset-day&apos;、&apos;--thresholds&apos; と同時に使えません。</source>
        <translation>&apos;--clear&apos; cannot be used with &apos;--limit&apos;, &apos;--reset-day&apos; or &apos;--thresholds&apos;.</translation>
    </message>
    <message>
        <source>&apos;--limit&apos; と &apos;--reset-day&apos;、または &apos;--clear&apos; が必要です。</source>
        <translation>&apos;--limit&apos; and &apos;--reset-day&apos;, or &apos;--clear&apos;, are needed.</translation>
    </message>
    <message>
        <source>%1 (&apos;zindrel --allowance --help&apos; を参照)</source>
        <translation>%1 (see &apos;zindrel --allowance --help&apos;)</translation>
    </message>
    <message>
        <source>使い方: zindrel --allowance NAME --limit SIZE --reset-day DAY [--thresholds LIST]
       zindrel --allowance NAME --clear
インターフェース NAME (:physical: すべての物理インターフェース) の月ごとの上限を履歴ウィンドウと同じように設定または解除します。動いているメーターは次の書き込みから従います。

  --limit SIZE        上限 (10 進の単位: 50GB、500MB、1.5TB)
  --reset-day DAY     毎月 DAY 日 (1 から 31) に切り替え
  --thresholds LIST   知らせる百分率 (80,100 など; 既定: 今のもの、なければ 80,100)
  --clear             上限を解除します
  --config FILE       FILE の設定の横にある履歴を使います

終了コード: 0 正常、1 履歴またはインターフェースがない、2 コマンド ラインの誤り、4 履歴を読み書きできない、5 出力を書けない
</source>
        <translation>Usage: zindrel --allowance NAME --limit SIZE --reset-day DAY [--thresholds LIST]
       zindrel --allowance NAME --clear
Sets or clears the monthly allowance of the interface NAME (:physical: all physical interfaces) as the history window does. A running meter follows it from its next write.

  --limit SIZE        the limit, in decimal units: 50GB, 500MB, 1.5TB
  --reset-day DAY     a new period starts on day DAY (1 to 31) of each month
  --thresholds LIST   the percentages to tell (such as 80,100; by default the present ones, else 80,100)
  --clear             clears the allowance
  --config FILE       uses the history beside the settings in FILE

Exit status: 0 all is well, 1 no history or no such interface, 2 a bad command line, 4 the history cannot be read or written, 5 the output could not be written
</translation>
    </message>
    <message>
        <source>%1 の上限を解除しました。</source>
        <translation>The allowance of %1 is cleared.</translation>
    </message>
    <message>
        <source>%1 には上限がありません。</source>
        <translation>%1 has no allowance.</translation>
    </message>
    <message>
        <source>%1 の上限: %2、毎月 %3 日に切り替え、しきい値 %4 %。</source>
        <translation>Allowance of %1: %2, reset on day %3 of each month, thresholds %4 %.</translation>
    </message>
</context>
<context>
    <name>TAppHistoryPanel</name>
    <message>
        <source>アプリごとの通信量</source>
        <translation>Traffic per application</translation>
    </message>
    <message>
        <source>アプリごとの通信量を記録する(&amp;R)</source>
        <translation>&amp;Record traffic per application</translation>
    </message>
    <message>
        <source>アプリの名前と通信量だけを 1 日ごとに記録します。接続先のアドレスやポート、コマンドラインは記録しません。</source>
        <translation>Only the applications&apos; names and byte counts are recorded, per day. No addresses, ports or command lines are recorded.</translation>
    </message>
    <message>
        <source>アプリ</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>↓ 受信</source>
        <translation>↓ Received</translation>
    </message>
    <message>
        <source>↑ 送信</source>
        <translation>↑ Sent</translation>
    </message>
    <message>
        <source>合計</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>期間(&amp;P):</source>
        <translation>&amp;Period:</translation>
    </message>
    <message>
        <source>今日 (%1)</source>
        <translation>Today (%1)</translation>
    </message>
    <message>
        <source>今月 (%1)</source>
        <translation>This month (%1)</translation>
    </message>
    <message>
        <source>先月 (%1)</source>
        <translation>Last month (%1)</translation>
    </message>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>どのアプリのものか分からない通信 (UDP、ほかのユーザーやシステムのプログラム、短い接続、プロトコルのオーバーヘッド) と、記録していなかった間の通信です。</source>
        <translation>Traffic no application accounts for (UDP, other users&apos; and the system&apos;s programs, short connections, protocol overhead), and the traffic while nothing was recorded.</translation>
    </message>
</context>
<context>
    <name>TAppsWindow</name>
    <message>
        <source>どのアプリのものか分からない通信です: UDP (QUIC や HTTP/3、ビデオ通話など)、ほかのユーザーやシステムのプログラム、2 回の計測の間に始まって終わった接続、プロトコルのオーバーヘッド。</source>
        <translation>Traffic no application accounts for: UDP (QUIC and HTTP/3, video calls and the like), other users&apos; and the system&apos;s programs, connections that opened and closed between two samples, and protocol overhead.</translation>
    </message>
    <message>
        <source>Zindrel - 通信中のアプリ</source>
        <translation>Zindrel - Apps Using the Network</translation>
    </message>
    <message>
        <source>アプリ</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>↓ 受信</source>
        <translation>↓ Received</translation>
    </message>
    <message>
        <source>↑ 送信</source>
        <translation>↑ Sent</translation>
    </message>
    <message>
        <source>開いてから</source>
        <translation>Since opened</translation>
    </message>
    <message>
        <source>今日 (計測分)</source>
        <translation>Today (measured)</translation>
    </message>
    <message>
        <source>今日、このウィンドウを開いている間と履歴に記録している間に計測した分</source>
        <translation>What was measured today while this window was open or the history recorded the applications</translation>
    </message>
    <message>
        <source>毎秒更新。このユーザーのプログラムの TCP 接続を数えます。</source>
        <translation>Updated every second. Counts the TCP connections of this user&apos;s programs.</translation>
    </message>
    <message>
        <source>閉じる(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
</context>
<context>
    <name>TOtherSources</name>
    <message>
        <source>その他: %1 の UDP と %2 の閉じた接続を含む</source>
        <translation>Other: includes UDP of %1 and closed connections of %2</translation>
    </message>
    <message>
        <source>その他: %1 の UDP を含む</source>
        <translation>Other: includes UDP of %1</translation>
    </message>
    <message>
        <source>その他: %1 の閉じた接続を含む</source>
        <translation>Other: includes closed connections of %1</translation>
    </message>
</context>
<context>
    <name>TBarCommandLine</name>
    <message>
        <source>ステータス バーのために、通信量を更新ごとに 1 行ずつ標準出力へ書きます。</source>
        <translation>Writes the traffic to standard output for a status bar, one line per update.</translation>
    </message>
    <message>
        <source>出力の形式: waybar、i3bar または plain。</source>
        <translation>The output format: waybar, i3bar or plain.</translation>
    </message>
    <message>
        <source>設定の代わりにインターフェース NAME を示します。</source>
        <translation>Shows interface NAME instead of the settings&apos; choice.</translation>
    </message>
    <message>
        <source>更新の間隔 (ミリ秒、100 から 3600000)。</source>
        <translation>The interval between updates (milliseconds, 100 to 3600000).</translation>
    </message>
    <message>
        <source>ビット毎秒で示します。</source>
        <translation>Shows bits per second.</translation>
    </message>
    <message>
        <source>バイト毎秒で示します。</source>
        <translation>Shows bytes per second.</translation>
    </message>
    <message>
        <source>1 間隔の後に 1 回だけ書いて終了します。</source>
        <translation>Writes one update after one interval and exits.</translation>
    </message>
    <message>
        <source>設定を通常の場所ではなく FILE から読みます。</source>
        <translation>Reads the settings from FILE instead of the usual place.</translation>
    </message>
    <message>
        <source>使い方: %1 --bar FORMAT [オプション]</source>
        <translation>Usage: %1 --bar FORMAT [options]</translation>
    </message>
    <message>
        <source>&apos;--bar FORMAT&apos; がありません。</source>
        <translation>&apos;--bar FORMAT&apos; is missing.</translation>
    </message>
    <message>
        <source>不明な形式 &apos;%1&apos; (waybar、i3bar、plain のいずれか)。</source>
        <translation>Unknown format &apos;%1&apos; (one of waybar, i3bar, plain).</translation>
    </message>
    <message>
        <source>&apos;--interface&apos; の値が空です。</source>
        <translation>The value of &apos;--interface&apos; is empty.</translation>
    </message>
    <message>
        <source>&apos;--interval&apos; の値 &apos;%1&apos; は 100 から 3600000 の整数ではありません。</source>
        <translation>The value &apos;%1&apos; of &apos;--interval&apos; is not a whole number from 100 to 3600000.</translation>
    </message>
    <message>
        <source>&apos;--bits&apos; と &apos;--bytes&apos; は同時に指定できません。</source>
        <translation>&apos;--bits&apos; and &apos;--bytes&apos; cannot be given together.</translation>
    </message>
    <message>
        <source>単位を固定します: k、M、G (キロ、メガ、ギガ)。既定の auto では速度に合わせて変わります。</source>
        <translation>Pins the unit: k, M or G (kilo, mega, giga). The default, auto, follows the rate.</translation>
    </message>
    <message>
        <source>不明な単位 &apos;%1&apos; (auto、k、M、G のいずれか)。</source>
        <translation>Unknown unit &apos;%1&apos; (one of auto, k, M, G).</translation>
    </message>
    <message>
        <source>&apos;--interface&apos; の値 &apos;%1&apos; は不明な名前です (&apos;:&apos; で始まる名前は :physical と :router だけです)。</source>
        <translation>Unknown name &apos;%1&apos; for &apos;--interface&apos; (the only names starting with &apos;:&apos; are :physical and :router).</translation>
    </message>
    <message>
        <source>テキストの書式: {down} {up} {total} (速度)、{today} {today_down} {today_up} {month} (バイト数)、{interface}、{state} (up、down、gone)。</source>
        <translation>The text&apos;s layout: {down} {up} {total} (rates), {today} {today_down} {today_up} {month} (bytes), {interface}, {state} (up, down, gone).</translation>
    </message>
    <message>
        <source>オプション:</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>&apos;%1&apos; には値を付けられません。</source>
        <translation>&apos;%1&apos; takes no value.</translation>
    </message>
    <message>
        <source>%1: %2 (&apos;%1 --bar --help&apos; を参照)</source>
        <translation>%1: %2 (see &apos;%1 --bar --help&apos;)</translation>
    </message>
    <message>
        <source>&apos;--format&apos; の値が空です。</source>
        <translation>The value of &apos;--format&apos; is empty.</translation>
    </message>
    <message>
        <source>&apos;--format&apos; の &apos;%1&apos; は使えません (使えるのは {down} {up} {total} {today} {today_down} {today_up} {month} {interface} {state})。</source>
        <translation>&apos;%1&apos; cannot be used in &apos;--format&apos; (use {down} {up} {total} {today} {today_down} {today_up} {month} {interface} {state}).</translation>
    </message>
</context>
<context>
    <name>TBarFeed</name>
    <message>
        <source>インターフェースなし</source>
        <translation>No interface</translation>
    </message>
    <message>
        <source>今月 ↓ %1 ↑ %2</source>
        <translation>This month ↓ %1 ↑ %2</translation>
    </message>
    <message>
        <source>今期の上限 %2 のうち %1 を使用 (%3 %)</source>
        <translation>Allowance: %1 of %2 used this period (%3 %)</translation>
    </message>
    <message>
        <source>標準出力に書き込めません: %1</source>
        <translation>Cannot write to standard output: %1</translation>
    </message>
    <message>
        <source>インターフェース &apos;%1&apos; が見つかりません。</source>
        <translation>Interface &apos;%1&apos; was not found.</translation>
    </message>
    <message>
        <source>標準出力が閉じています: 書き込む先がありません。</source>
        <translation>Standard output is closed: there is nowhere to write.</translation>
    </message>
</context>
<context>
    <name>TCommandLine</name>
    <message>
        <source>ひとつのネットワーク インターフェースの通信量を示す小さなデスクトップ メーター。</source>
        <translation>A small desktop meter of one network interface&apos;s traffic.</translation>
    </message>
    <message>
        <source>このヘルプを表示して終了します。</source>
        <translation>Show this help and exit.</translation>
    </message>
    <message>
        <source>バージョンを表示して終了します。</source>
        <translation>Show the version and exit.</translation>
    </message>
    <message>
        <source>設定を通常の場所ではなく FILE に保存します。</source>
        <translation>Keep the settings in FILE instead of the usual place.</translation>
    </message>
    <message>
        <source>%1: %2 (&apos;%1 --help&apos; を参照)</source>
        <translation>%1: %2 (see &apos;%1 --help&apos;)</translation>
    </message>
    <message>
        <source>不明なオプション &apos;%1&apos;。</source>
        <translation>Unknown option &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; の後に値がありません。</source>
        <translation>Missing value after &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>余分な引数 &apos;%1&apos;。</source>
        <translation>Unexpected argument &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>使い方: %1 [オプション]</source>
        <translation>Usage: %1 [options]</translation>
    </message>
    <message>
        <source>&apos;--config&apos; の値が空です。</source>
        <translation>Empty value for &apos;--config&apos;.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; はフォルダーで、設定ファイルではありません。</source>
        <translation>&apos;%1&apos; is a folder, not a settings file.</translation>
    </message>
    <message>
        <source>%1 --totals [オプション]: 通信量の履歴の合計を表示して終了します (&apos;%1 --totals --help&apos; を参照)。</source>
        <translation>%1 --totals [options]: prints the totals of the traffic history and exits (see &apos;%1 --totals --help&apos;).</translation>
    </message>
    <message>
        <source>ウィンドウを開かず、ステータス バーのために通信量を FORMAT (waybar、i3bar、plain) で標準出力に書き続けます。オプションは &apos;zindrel --bar FORMAT --help&apos; を参照。</source>
        <translation>Opens no window: writes the traffic to standard output for a status bar, in FORMAT (waybar, i3bar, plain), for as long as it is read. For its options see &apos;zindrel --bar FORMAT --help&apos;.</translation>
    </message>
    <message>
        <source>%1 --allowance NAME --limit SIZE --reset-day DAY | --clear: インターフェースの月ごとの上限を設定して終了します (&apos;%1 --allowance --help&apos; を参照)。</source>
        <translation>%1 --allowance NAME --limit SIZE --reset-day DAY | --clear: sets an interface&apos;s monthly allowance and exits (see &apos;%1 --allowance --help&apos;).</translation>
    </message>
    <message>
        <source>ウィンドウを開かずに通信量の履歴を記録します。オプションは &apos;zindrel --record --help&apos; を参照。</source>
        <translation>Record the traffic history without opening a window; for its options see &apos;zindrel --record --help&apos;.</translation>
    </message>
</context>
<context>
    <name>THistoryKeeper</name>
    <message>
        <source>今日 ↓ %1 ↑ %2</source>
        <translation>Today ↓ %1 ↑ %2</translation>
    </message>
    <message>
        <source>%1 の今期の通信量が上限の %2 に達しました。</source>
        <translation>%1 has used its whole allowance of %2 for this period.</translation>
    </message>
    <message>
        <source>すべての物理インターフェース</source>
        <translation>All physical interfaces</translation>
    </message>
    <message>
        <source>%1 の今期の通信量が上限 %2 の %3 % に達しました (%4)。</source>
        <translation>%1 has used %3 % of its allowance of %2 for this period (%4).</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 には、ほかの Zindrel が記録しています。その記録が終わると、この Zindrel が引き継ぎます。</source>
        <translation>Another Zindrel is recording into the traffic history file %1. This Zindrel takes over when that one ends.</translation>
    </message>
    <message>
        <source>通信量の履歴ファイル %1 には、ほかの Zindrel が記録しています。この Zindrel は終了します。</source>
        <translation>Another Zindrel is recording into the traffic history file %1. This Zindrel ends.</translation>
    </message>
</context>
<context>
    <name>THistoryWindow</name>
    <message>
        <source>CSV に書き出す</source>
        <translation>Export as CSV</translation>
    </message>
    <message>
        <source>CSV ファイル (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>Zindrel - 通信量の履歴</source>
        <translation>Zindrel - Traffic History</translation>
    </message>
    <message>
        <source>インターフェース(&amp;I):</source>
        <translation>&amp;Interface:</translation>
    </message>
    <message>
        <source> 受信 </source>
        <translation> Received </translation>
    </message>
    <message>
        <source> 送信</source>
        <translation> Sent</translation>
    </message>
    <message>
        <source>月間の上限</source>
        <translation>Monthly allowance</translation>
    </message>
    <message>
        <source>上限を設ける(&amp;L)</source>
        <translation>&amp;Limit my monthly traffic</translation>
    </message>
    <message>
        <source>毎月 </source>
        <translation>Resets on day </translation>
    </message>
    <message>
        <source> 日に切り替え</source>
        <translation> of each month</translation>
    </message>
    <message>
        <source>CSV に書き出す(&amp;E)...</source>
        <translation>&amp;Export CSV...</translation>
    </message>
    <message>
        <source>閉じる(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>過去 30 日間 (1 日ごと)</source>
        <translation>Last 30 days (per day)</translation>
    </message>
    <message>
        <source>今日 (1 時間ごと)</source>
        <translation>Today (per hour)</translation>
    </message>
    <message>
        <source>%1: ↓ %2 ↑ %3 (計 %4)</source>
        <translation>%1: ↓ %2 ↑ %3 (total %4)</translation>
    </message>
    <message>
        <source>今日</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>今月 (%1)</source>
        <translation>This month (%1)</translation>
    </message>
    <message>
        <source>先月 (%1)</source>
        <translation>Last month (%1)</translation>
    </message>
    <message>
        <source>今期 (%1 から): %2 / %3 (%4 %)</source>
        <translation>This period (since %1): %2 of %3 (%4 %)</translation>
    </message>
    <message>
        <source>ファイル %1 に書き込めません: %2</source>
        <translation>Cannot write to the file %1: %2</translation>
    </message>
    <message>
        <source>通知するしきい値 (上限に対する %、コンマ区切り、1 から 1000)。例: 50,80,90,100</source>
        <translation>The thresholds to announce (percent of the limit, separated by commas, 1 to 1000). For example: 50,80,90,100</translation>
    </message>
    <message>
        <source>しきい値(&amp;T):</source>
        <translation>&amp;Thresholds:</translation>
    </message>
    <message>
        <source>%1 % に到達、期末の見込み %2</source>
        <translation>%1 % reached, projected %2 at the period&apos;s end</translation>
    </message>
    <message>
        <source>次は %1 %、期末の見込み %2</source>
        <translation>next: %1 %, projected %2 at the period&apos;s end</translation>
    </message>
    <message>
        <source>期末の見込み %1</source>
        <translation>projected %1 at the period&apos;s end</translation>
    </message>
    <message>
        <source>しきい値: %1 %、残り %2 日で 1 日あたり %3</source>
        <translation>Thresholds: %1 %; %3 a day left for %2 days</translation>
    </message>
    <message>
        <source>ルーター（インターネット）</source>
        <translation>Router (internet)</translation>
    </message>
</context>
<context>
    <name>TMeterHistory</name>
    <message>
        <source>通信量の履歴 %1 の記録を引き継ぎました。</source>
        <translation>Took over recording the traffic history %1.</translation>
    </message>
</context>
<context>
    <name>TMeterMenu</name>
    <message>
        <source>常に手前に表示(&amp;A)</source>
        <translation>Always on &amp;Top</translation>
    </message>
    <message>
        <source>位置を固定する(&amp;F)</source>
        <translation>Lock &amp;Position</translation>
    </message>
    <message>
        <source>オプション(&amp;O)...</source>
        <translation>&amp;Options...</translation>
    </message>
    <message>
        <source>バージョン(&amp;V)...</source>
        <translation>&amp;About Zindrel...</translation>
    </message>
    <message>
        <source>表示(&amp;R)</source>
        <translation>&amp;Show Meter</translation>
    </message>
    <message>
        <source>最小化(&amp;N)</source>
        <translation>Mi&amp;nimize to Tray</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>拡大(&amp;Z)</source>
        <translation>&amp;Zoom</translation>
    </message>
    <message>
        <source>100 %(&amp;1)</source>
        <translation>&amp;100%</translation>
    </message>
    <message>
        <source>200 %(&amp;2)</source>
        <translation>&amp;200%</translation>
    </message>
    <message>
        <source>300 %(&amp;3)</source>
        <translation>&amp;300%</translation>
    </message>
    <message>
        <source>400 %(&amp;4)</source>
        <translation>&amp;400%</translation>
    </message>
    <message>
        <source>ログイン時に起動(&amp;L)</source>
        <translation>Start at &amp;Login</translation>
    </message>
    <message>
        <source>通信量の履歴(&amp;H)...</source>
        <translation>Traffic &amp;History...</translation>
    </message>
    <message>
        <source>通信中のアプリ(&amp;P)...</source>
        <translation>Apps &amp;Using the Network...</translation>
    </message>
</context>
<context>
    <name>TRecordCommandLine</name>
    <message>
        <source>ウィンドウを開かずに、設定ファイルの通信量の履歴を記録します。SIGTERM、SIGINT または SIGHUP で、保持している分を書いてから終了します。</source>
        <translation>Records the traffic history of the settings file without opening a window. SIGTERM, SIGINT or SIGHUP end it after it has written what it holds.</translation>
    </message>
    <message>
        <source>通信量の履歴を記録します。</source>
        <translation>Record the traffic history.</translation>
    </message>
    <message>
        <source>ほかの Zindrel が記録している間は待ち、その記録が終わると引き継ぎます。</source>
        <translation>While another Zindrel records, wait and take over when it ends.</translation>
    </message>
    <message>
        <source>数値を Prometheus に GET /metrics で提供します (既定: 127.0.0.1:9469)。</source>
        <translation>Serve the figures to Prometheus at GET /metrics (by default on 127.0.0.1:9469).</translation>
    </message>
    <message>
        <source>使い方: %1 --record [--config FILE] [--wait] [--metrics [ADDRESS:PORT]]</source>
        <translation>Usage: %1 --record [--config FILE] [--wait] [--metrics [ADDRESS:PORT]]</translation>
    </message>
    <message>
        <source>&apos;--metrics&apos; の値 &apos;%1&apos; は ADDRESS:PORT (数字のアドレスとポート) ではありません。</source>
        <translation>the value &apos;%1&apos; of &apos;--metrics&apos; is not ADDRESS:PORT (a numeric address and a port).</translation>
    </message>
    <message>
        <source>通信量の数値を http://%1/metrics で提供しています。</source>
        <translation>Serving the traffic figures at http://%1/metrics.</translation>
    </message>
    <message>
        <source>%1 で数値を提供できません: %2</source>
        <translation>The figures cannot be served on %1: %2</translation>
    </message>
</context>
<context>
    <name>TRecorder</name>
    <message>
        <source>通信量の履歴 %1 を記録しています。</source>
        <translation>Recording the traffic history %1.</translation>
    </message>
</context>
<context>
    <name>TTotals</name>
    <message>
        <source>&apos;%1&apos; の値が空です。</source>
        <translation>the value of &apos;%1&apos; is empty.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; の値 &apos;%2&apos; は 1 から %3 の整数ではありません。</source>
        <translation>the value &apos;%2&apos; of &apos;%1&apos; is not a whole number from 1 to %3.</translation>
    </message>
    <message>
        <source>&apos;--days&apos;、&apos;--months&apos;、&apos;--hours&apos; はひとつだけ使えます。</source>
        <translation>only one of &apos;--days&apos;, &apos;--months&apos; and &apos;--hours&apos; can be used.</translation>
    </message>
    <message>
        <source>&apos;--csv&apos; は日ごとです (&apos;--days&apos; と使えます)。</source>
        <translation>&apos;--csv&apos; gives days (it goes with &apos;--days&apos; only).</translation>
    </message>
    <message>
        <source>%1 (&apos;zindrel --totals --help&apos; を参照)</source>
        <translation>%1 (see &apos;zindrel --totals --help&apos;)</translation>
    </message>
    <message>
        <source>通信量の履歴 %1 がありません。</source>
        <translation>There is no traffic history %1.</translation>
    </message>
    <message>
        <source>通信量の履歴 %1 はまだ空です。</source>
        <translation>The traffic history %1 is still empty.</translation>
    </message>
    <message>
        <source>通信量の履歴にインターフェース &apos;%1&apos; はありません。</source>
        <translation>The traffic history has no interface &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>受信</source>
        <translation>received</translation>
    </message>
    <message>
        <source>送信</source>
        <translation>sent</translation>
    </message>
    <message>
        <source>今日</source>
        <translation>today</translation>
    </message>
    <message>
        <source>昨日</source>
        <translation>yesterday</translation>
    </message>
    <message>
        <source>今月 (%1)</source>
        <translation>this month (%1)</translation>
    </message>
    <message>
        <source>先月 (%1)</source>
        <translation>last month (%1)</translation>
    </message>
    <message>
        <source>上限: %2 のうち %1 を使用 (%3 %)、期間は %4 から、%5 に切り替え</source>
        <translation>allowance: %1 of %2 used (%3 %), period from %4, resets on %5</translation>
    </message>
    <message>
        <source>期末の見込み: %1、残り %2 日で 1 日あたり %3</source>
        <translation>projected at the period&apos;s end: %1; %3 a day left for %2 days</translation>
    </message>
    <message>
        <source>しきい値: %1 % (%2 % に到達)</source>
        <translation>thresholds: %1 % (%2 % reached)</translation>
    </message>
    <message>
        <source>しきい値: %1 %</source>
        <translation>thresholds: %1 %</translation>
    </message>
    <message>
        <source>&apos;%1&apos; と &apos;%2&apos; は同時に使えません。</source>
        <translation>&apos;%1&apos; and &apos;%2&apos; cannot be used together.</translation>
    </message>
    <message>
        <source>&apos;--apps&apos; は &apos;--openmetrics&apos; か &apos;--prometheus&apos; と使います。</source>
        <translation>&apos;--apps&apos; goes with &apos;--openmetrics&apos; or &apos;--prometheus&apos; only.</translation>
    </message>
    <message>
        <source>使い方: zindrel --totals [オプション]
通信量の履歴の合計を表示します (メーターが動いていても読むだけです)。

  --interface NAME   NAME のインターフェースだけ (:physical: すべての物理インターフェース、:router: ルーター)
  --days N           直近 N 日の日ごとの合計
  --months N         直近 N か月の月ごとの合計
  --hours N          直近 N 時間の時間ごとの合計
  --json             ひとつの JSON オブジェクトで出力
  --csv              履歴ウィンドウと同じ CSV で出力 (日ごと)
  --openmetrics      Prometheus などのための OpenMetrics テキストで出力
  --prometheus       Prometheus のテキスト形式 (node_exporter の textfile) で出力
  --apps             (上の二つと) 今日のアプリケーションごとの合計も
  --check-allowance  上限が最も高いしきい値に達していれば終了コード 3
  --config FILE      FILE の設定の横にある履歴を読みます

終了コード: 0 正常、1 履歴がない、2 コマンド ラインの誤り、3 上限が最も高いしきい値に達した、4 履歴を読めない、5 出力を書けない
</source>
        <translation>Usage: zindrel --totals [options]
Shows the totals of the traffic history (only reading it, also while a meter runs).

  --interface NAME   only the interface NAME (:physical: all physical interfaces, :router: the router)
  --days N           the totals of each of the last N days
  --months N         the totals of each of the last N months
  --hours N          the totals of each of the last N hours
  --json             one JSON object
  --csv              the history window&apos;s CSV (days)
  --openmetrics      the OpenMetrics text, for Prometheus and the tools that read it
  --prometheus       Prometheus&apos;s text format (node_exporter&apos;s textfile collector)
  --apps             (with one of the two above) today&apos;s totals of each application too
  --check-allowance  exit status 3 when an allowance has reached its highest threshold
  --config FILE      read the history beside the settings file FILE

Exit status: 0 all well, 1 no history, 2 a bad command line, 3 an allowance at its highest threshold, 4 the history cannot be read, 5 the output cannot be written
</translation>
    </message>
    <message>
        <source>&apos;%1&apos; の値 &apos;%2&apos; は不明な名前です (&apos;:&apos; で始まる名前は :physical と :router だけです)。</source>
        <translation>Unknown name &apos;%2&apos; for &apos;%1&apos; (the only names starting with &apos;:&apos; are :physical and :router).</translation>
    </message>
</context>
<context>
    <name>TVersionDialogWindow</name>
    <message>
        <source>Web :</source>
        <translation>Web:</translation>
    </message>
    <message>
        <source>E-mail :</source>
        <translation>Email:</translation>
    </message>
    <message>
        <source>閉じる(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>説明 :</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>バージョン :</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>著作権 :</source>
        <translation>Copyright:</translation>
    </message>
    <message>
        <source>Zindrel - バージョン</source>
        <translation>About Zindrel</translation>
    </message>
</context>
<context>
    <name>TZDOptionWindow</name>
    <message>
        <source>基本</source>
        <translation>General</translation>
    </message>
    <message>
        <source>ネットワークアダプタ</source>
        <translation>Network Adapter</translation>
    </message>
    <message>
        <source>キャンセル(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>更新(&amp;A)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>0%</source>
        <translation>0%</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>更新間隔</source>
        <translation>Update Interval</translation>
    </message>
    <message>
        <source>100ms</source>
        <translation>100 ms</translation>
    </message>
    <message>
        <source>10,000ms</source>
        <translation>10,000 ms</translation>
    </message>
    <message>
        <source>グラフの種類</source>
        <translation>Graph Style</translation>
    </message>
    <message>
        <source>ノーマル</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>炎</source>
        <translation>Flame</translation>
    </message>
    <message>
        <source>スキンのフォルダ</source>
        <translation>Skin</translation>
    </message>
    <message>
        <source>リンク速度 :</source>
        <translation>Link speed:</translation>
    </message>
    <message>
        <source>最大転送単位 (MTU) :</source>
        <translation>MTU:</translation>
    </message>
    <message>
        <source>MAC アドレス :</source>
        <translation>MAC address:</translation>
    </message>
    <message>
        <source>基準 (合計) :</source>
        <translation>Total at 100%:</translation>
    </message>
    <message>
        <source>基準 (受信) :</source>
        <translation>Incoming at 100%:</translation>
    </message>
    <message>
        <source>基準 (送信) :</source>
        <translation>Outgoing at 100%:</translation>
    </message>
    <message>
        <source>* 上の数値をグラフ、および％表示の基準にします</source>
        <translation>* The graphs and percentages count these rates as 100%.</translation>
    </message>
    <message>
        <source>単位 (1B/s = 8bps)</source>
        <translation>Units (1 B/s = 8 bps)</translation>
    </message>
    <message>
        <source>bps</source>
        <translation>bps</translation>
    </message>
    <message>
        <source>B/s</source>
        <translation>B/s</translation>
    </message>
    <message>
        <source>最新の情報に更新</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>Zindrel - オプション</source>
        <translation>Zindrel Options</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>スキンを選んでください</source>
        <translation>Please choose a skin.</translation>
    </message>
    <message>
        <source>拡大 :</source>
        <translation>Zoom:</translation>
    </message>
    <message>
        <source>100 %</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>200 %</source>
        <translation>200%</translation>
    </message>
    <message>
        <source>300 %</source>
        <translation>300%</translation>
    </message>
    <message>
        <source>400 %</source>
        <translation>400%</translation>
    </message>
    <message>
        <source>自動</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>表示中の最大の速度に合わせて基準を自動で決めます</source>
        <translation>Sets the 100% mark from the highest rate on the graph</translation>
    </message>
    <message>
        <source>不明</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>%1（Wi-Fi、ネゴシエート値）</source>
        <translation>%1 (Wi-Fi, negotiated)</translation>
    </message>
    <message>
        <source>合計するインターフェース(&amp;M):</source>
        <translation>Interfaces &amp;added up:</translation>
    </message>
    <message>
        <source>%1 (見つかりません)</source>
        <translation>%1 (not found)</translation>
    </message>
    <message>
        <source>すべての物理インターフェース</source>
        <translation>All physical interfaces</translation>
    </message>
    <message>
        <source>応答待ち</source>
        <translation>Waiting for its answer</translation>
    </message>
    <message>
        <source>ルーター（インターネット）</source>
        <translation>Router (internet)</translation>
    </message>
</context>
<context>
    <name>TrayTip</name>
    <message>
        <source>Zindrel — %1 ↓ %2 ↑ %3</source>
        <translation>Zindrel — %1 ↓ %2 ↑ %3</translation>
    </message>
    <message>
        <source>回線の変化を追えず</source>
        <translation>Network changes not followed</translation>
    </message>
    <message>
        <source>物理合計</source>
        <translation>All physical</translation>
    </message>
    <message>
        <source>ルーター（インターネット）</source>
        <translation>Router (internet)</translation>
    </message>
    <message>
        <source>WAN のリンクが切れています</source>
        <translation>the WAN link is down</translation>
    </message>
</context>
</TS>
