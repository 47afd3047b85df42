<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows this help and ends.</source>
        <translation>このヘルプを表示して終わります。</translation>
    </message>
    <message>
        <source>Shows the version and ends.</source>
        <translation>バージョンを表示して終わります。</translation>
    </message>
    <message>
        <source>Writes the panel as a PNG to &lt;file&gt; and ends.</source>
        <translation>表示器を PNG 画像として &lt;ファイル&gt; に書き出して終わります。</translation>
    </message>
    <message>
        <source>file</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Route number, 1 to 5 digits as on the keypad.</source>
        <translation>系統番号。テンキーと同じく 1～5 桁。</translation>
    </message>
    <message>
        <source>number</source>
        <translation>番号</translation>
    </message>
    <message>
        <source>Section number, 1 to 3 digits (default 1).</source>
        <translation>区間番号。1～3 桁（既定は 1）。</translation>
    </message>
    <message>
        <source>The stop to show, counted from the section&apos;s first stop as 1 (default 1).</source>
        <translation>表示する停留所。区間の最初の停留所を 1 として数えます（既定は 1）。</translation>
    </message>
    <message>
        <source>Folder of the fare files (default: the one in the options).</source>
        <translation>運賃ファイルのフォルダ（既定は設定のフォルダ）。</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>フォルダ</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>余分な引数「%1」があります。</translation>
    </message>
    <message>
        <source>--%1 goes with --export-png.</source>
        <translation>--%1 は --export-png と一緒に使います。</translation>
    </message>
    <message>
        <source>--export-png needs a file name.</source>
        <translation>--export-png にはファイル名が必要です。</translation>
    </message>
    <message>
        <source>--export-png needs --route.</source>
        <translation>--export-png には --route が必要です。</translation>
    </message>
    <message>
        <source>Route &apos;%1&apos; is not a number of 1 to 5 digits.</source>
        <translation>系統「%1」は 1～5 桁の数字ではありません。</translation>
    </message>
    <message>
        <source>Section &apos;%1&apos; is not a number of 1 to 3 digits.</source>
        <translation>区間「%1」は 1～3 桁の数字ではありません。</translation>
    </message>
    <message>
        <source>Stop &apos;%1&apos; is not a number from 1 up.</source>
        <translation>停留所「%1」は 1 以上の数字ではありません。</translation>
    </message>
    <message>
        <source>Try --help.</source>
        <translation>--help で使い方を表示します。</translation>
    </message>
    <message>
        <source>--export-video needs a file name.</source>
        <translation>--export-video にはファイル名が必要です。</translation>
    </message>
    <message>
        <source>--stop goes with --export-png; a video takes --stops A-B.</source>
        <translation>--stop は --export-png と一緒に使います。動画には --stops A-B を使います。</translation>
    </message>
    <message>
        <source>--export-video needs --route.</source>
        <translation>--export-video には --route が必要です。</translation>
    </message>
    <message>
        <source>Stops &apos;%1&apos; are not A-B with 1 &lt;= A &lt;= B.</source>
        <translation>停留所「%1」は 1 ≦ A ≦ B の A-B ではありません。</translation>
    </message>
    <message>
        <source>Frame rate &apos;%1&apos; is not a number from 1 to 120.</source>
        <translation>フレームレート「%1」は 1～120 の数字ではありません。</translation>
    </message>
    <message>
        <source>Scale &apos;%1&apos; is not a whole number from 1 to 8.</source>
        <translation>倍率「%1」は 1～8 の整数ではありません。</translation>
    </message>
    <message>
        <source>Dwell &apos;%1&apos; is not a number of seconds from 0 to 600.</source>
        <translation>停車時間「%1」は 0～600 の秒数ではありません。</translation>
    </message>
    <message>
        <source>Codec &apos;%1&apos; is not h264 or vp9.</source>
        <translation>コーデック「%1」は h264 でも vp9 でもありません。</translation>
    </message>
    <message>
        <source>Fare display simulator. Without options it starts its windows.
With --export-png it loads one route as a reset on the console does, steps to
the stop asked for, writes the panel as a PNG and ends without showing a window.
With --export-video it renders a run of the route, stop by stop with its sounds
(and with --tape its announcements), into a video file, without a window.
Exit status: 0 written, %1 route, stop or file refused, %2 bad command line.</source>
        <translation>運賃表示器のシミュレーターです。オプションなしではウィンドウを開きます。
--export-png を付けると、操作盤のリセットと同じように系統を一つ読み込み、
指定した停留所まで進め、表示器を PNG 画像に書き出して、ウィンドウを出さずに終わります。
--export-video を付けると、系統の運行を停留所ごとに音とともに（--tape では放送も）
動画ファイルに描き出して、ウィンドウを出さずに終わります。
終了ステータス: 0 書き出した、%1 系統・停留所・ファイルを受け付けなかった、%2 コマンドラインの誤り。</translation>
    </message>
    <message>
        <source>Renders a run of the route into the video &lt;file&gt; and ends.</source>
        <translation>系統の運行を動画 &lt;ファイル&gt; に描き出して終わります。</translation>
    </message>
    <message>
        <source>With --export-video: the stops shown, A-B counted as --stop counts (default: all of the section).</source>
        <translation>--export-video で: 表示する停留所 A-B。--stop と同じく数えます（既定は区間のすべて）。</translation>
    </message>
    <message>
        <source>A-B</source>
        <translation>A-B</translation>
    </message>
    <message>
        <source>With --export-video: frames a second, 1 to 120 (default 30).</source>
        <translation>--export-video で: 1 秒あたりのフレーム数。1～120（既定は 30）。</translation>
    </message>
    <message>
        <source>With --export-video: the panel magnified 1 to 8 times (default 1).</source>
        <translation>--export-video で: 表示器の拡大倍率。1～8（既定は 1）。</translation>
    </message>
    <message>
        <source>With --export-video: the time each stop is shown, 0 to 600 seconds (default 5).</source>
        <translation>--export-video で: 各停留所を表示する時間。0～600 秒（既定は 5）。</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>With --export-video: speaks each stop&apos;s announcements and steps by the tape, as the tape&apos;s forward button does.</source>
        <translation>--export-video で: 各停留所の放送を読み上げ、テープの「送り」と同じようにテープで進めます。</translation>
    </message>
    <message>
        <source>With --export-video: h264 (H.264 and AAC in MP4, the default) or vp9 (VP9 and Opus in WebM).</source>
        <translation>--export-video で: h264（MP4 に H.264 と AAC、既定）または vp9（WebM に VP9 と Opus）。</translation>
    </message>
    <message>
        <source>name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>--export-png and --export-video cannot go together.</source>
        <translation>--export-png と --export-video は一緒に使えません。</translation>
    </message>
    <message>
        <source>--%1 goes with --export-video.</source>
        <translation>--%1 は --export-video と一緒に使います。</translation>
    </message>
</context>
<context>
    <name>ConsoleService</name>
    <message>
        <source>Not offered on the session bus: %1</source>
        <translation>セッションバスには公開しません：%1</translation>
    </message>
</context>
<context>
    <name>FileError</name>
    <message>
        <source>is a folder, not a file</source>
        <translation>ファイルではなくフォルダです</translation>
    </message>
    <message>
        <source>is a named pipe, not a regular file</source>
        <translation>通常のファイルではなく名前付きパイプです</translation>
    </message>
    <message>
        <source>is a device, not a regular file</source>
        <translation>通常のファイルではなくデバイスです</translation>
    </message>
    <message>
        <source>is a socket, not a regular file</source>
        <translation>通常のファイルではなくソケットです</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
</context>
<context>
    <name>PanelExport</name>
    <message>
        <source>there is no fare file for the route.</source>
        <translation>この系統の運賃ファイルがありません。</translation>
    </message>
    <message>
        <source>the route&apos;s fare file holds no stops.</source>
        <translation>この系統の運賃ファイルには停留所がありません。</translation>
    </message>
    <message>
        <source>the section is beyond the route&apos;s stops.</source>
        <translation>区間が系統の停留所の数を超えています。</translation>
    </message>
    <message>
        <source>the fare file cannot be read (failure %1).</source>
        <translation>運賃ファイルを読み込めません（エラー %1）。</translation>
    </message>
    <message>
        <source>Route %1, section %2, fare folder &apos;%3&apos;: %4</source>
        <translation>系統 %1、区間 %2、運賃フォルダ「%3」: %4</translation>
    </message>
    <message>
        <source>Stop %1 is beyond route %2: section %3 starts at its stop %4 of %5, so --stop goes up to %6.</source>
        <translation>停留所 %1 は系統 %2 の範囲外です。区間 %3 は全 %5 停留所の %4 番目から始まるので、--stop は %6 までです。</translation>
    </message>
    <message>
        <source>The late-night fare %1 yen is beyond what a cell can show (-32768 to 32767); check the fare of ticket %2.</source>
        <translation>深夜料金（2倍）の運賃 %1 円は表示できる範囲（-32768～32767）を超えています。整理券番号 %2 の運賃を確認して下さい。</translation>
    </message>
    <message>
        <source>The 16-dot stop-name font (xfonts-shinonome) was not found; the names were drawn with a substitute.</source>
        <translation>停留所名表示用の16ドットフォント（xfonts-shinonome）が見つからないため、代わりのフォントで描きました。</translation>
    </message>
    <message>
        <source>Cannot write &apos;%1&apos;: %2</source>
        <translation>「%1」を書き込めません: %2</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>Operation not permitted</source>
        <translation>許可されていない操作です</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>そのようなファイルやディレクトリはありません</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>入出力エラーです</translation>
    </message>
    <message>
        <source>No such device or address</source>
        <translation>そのようなデバイスやアドレスはありません</translation>
    </message>
    <message>
        <source>Bad file descriptor</source>
        <translation>不正なファイル記述子です</translation>
    </message>
    <message>
        <source>Cannot allocate memory</source>
        <translation>メモリを確保できません</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>許可がありません</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>デバイスまたはリソースが使用中です</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>ファイルがすでにあります</translation>
    </message>
    <message>
        <source>Invalid cross-device link</source>
        <translation>別のデバイスへのリンクはできません</translation>
    </message>
    <message>
        <source>No such device</source>
        <translation>そのようなデバイスはありません</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>ディレクトリではありません</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>ディレクトリです</translation>
    </message>
    <message>
        <source>Invalid argument</source>
        <translation>引数が不正です</translation>
    </message>
    <message>
        <source>Too many open files in system</source>
        <translation>システム全体で開いているファイルが多すぎます</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>開いているファイルが多すぎます</translation>
    </message>
    <message>
        <source>Text file busy</source>
        <translation>実行中のファイルです</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>ファイルが大きすぎます</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>デバイスに空き領域がありません</translation>
    </message>
    <message>
        <source>Illegal seek</source>
        <translation>不正なシークです</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>読み込み専用のファイルシステムです</translation>
    </message>
    <message>
        <source>Too many links</source>
        <translation>リンクが多すぎます</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>ファイル名が長すぎます</translation>
    </message>
    <message>
        <source>Directory not empty</source>
        <translation>ディレクトリが空ではありません</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>シンボリックリンクの階層が多すぎます</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>ディスク使用量の上限を超えました</translation>
    </message>
    <message>
        <source>Stale file handle</source>
        <translation>古いファイルハンドルです</translation>
    </message>
    <message>
        <source>Interrupted system call</source>
        <translation>システムコールが中断されました</translation>
    </message>
    <message>
        <source>Resource temporarily unavailable</source>
        <translation>リソースが一時的に使用できません</translation>
    </message>
    <message>
        <source>system error %1</source>
        <translation>システムエラー %1</translation>
    </message>
</context>
<context>
    <name>VideoExport</name>
    <message>
        <source>Stops %1-%2 are beyond route %3: section %4 starts at its stop %5 of %6, so --stops goes up to %7.</source>
        <translation>停留所 %1-%2 は系統 %3 の範囲外です。区間 %4 は全 %6 停留所の %5 番目から始まるので、--stops は %7 までです。</translation>
    </message>
    <message>
        <source>Route %1 has no announcements in &apos;%2&apos; for --tape.</source>
        <translation>--tape に使う系統 %1 の放送が「%2」にありません。</translation>
    </message>
    <message>
        <source>No voice for the announcements was found; the video has no speech.</source>
        <translation>放送の音声が見つからないため、動画に読み上げは入りません。</translation>
    </message>
    <message>
        <source>Cannot write &apos;%1&apos;: %2</source>
        <translation>「%1」を書き込めません: %2</translation>
    </message>
    <message>
        <source>The export was cancelled; nothing was written.</source>
        <translation>書き出しを取り消しました。何も書き込んでいません。</translation>
    </message>
    <message>
        <source>The 16-dot stop-name font (xfonts-shinonome) was not found; the names were drawn with a substitute.</source>
        <translation>停留所名表示用の16ドットフォント（xfonts-shinonome）が見つからないため、代わりのフォントで描きました。</translation>
    </message>
    <message>
        <source>Stop %1 of %2, %3 %, about %4 s left</source>
        <translation>停留所 %1/%2、%3 %、残り約 %4 秒</translation>
    </message>
    <message>
        <source>Wrote &apos;%1&apos;: %2 long, %3 MB.</source>
        <translation>「%1」を書き出しました: 長さ %2、%3 MB。</translation>
    </message>
    <message>
        <source>Cannot write &apos;%1&apos;: the folder &apos;%2&apos; cannot be written.</source>
        <translation>「%1」を書き込めません: フォルダ「%2」に書き込めません。</translation>
    </message>
    <message>
        <source>Cannot write &apos;%1&apos;: the folder &apos;%2&apos; does not exist.</source>
        <translation>「%1」を書き込めません: フォルダ「%2」がありません。</translation>
    </message>
</context>
<context>
    <name>VideoFile</name>
    <message>
        <source>cannot start the file</source>
        <translation>ファイルを始められません</translation>
    </message>
    <message>
        <source>cannot start the video encoder</source>
        <translation>映像のエンコーダーを始められません</translation>
    </message>
    <message>
        <source>cannot start the sound encoder</source>
        <translation>音声のエンコーダーを始められません</translation>
    </message>
    <message>
        <source>cannot encode a picture</source>
        <translation>映像の 1 コマをエンコードできません</translation>
    </message>
    <message>
        <source>cannot encode sound</source>
        <translation>音声をエンコードできません</translation>
    </message>
    <message>
        <source>cannot finish the file</source>
        <translation>ファイルを書き終えられません</translation>
    </message>
    <message>
        <source>cannot write</source>
        <translation>書き込めません</translation>
    </message>
    <message>
        <source>%1: the picture size %2 × %3 cannot be encoded (1 to %4 pixels a side)</source>
        <translation>%1: 画像の大きさ %2 × %3 はエンコードできません (一辺 1～%4 ピクセル)</translation>
    </message>
    <message>
        <source>%1: the picture size %2 × %3 is not of even numbers</source>
        <translation>%1: 画像の大きさ %2 × %3 が偶数ではありません</translation>
    </message>
    <message>
        <source>%1: %2 frames a second cannot be encoded (1 to 240)</source>
        <translation>%1: 毎秒 %2 コマはエンコードできません (1～240)</translation>
    </message>
    <message>
        <source>%1: %2 sound channels cannot be encoded (1 or 2)</source>
        <translation>%1: %2 チャンネルの音声はエンコードできません (1 か 2)</translation>
    </message>
    <message>
        <source>%1: cannot start the video encoder: this system&apos;s FFmpeg has no %2</source>
        <translation>%1: 映像のエンコーダーを始められません: このシステムの FFmpeg に %2 がありません</translation>
    </message>
    <message>
        <source>%1: cannot start the sound encoder: this system&apos;s FFmpeg has no %2</source>
        <translation>%1: 音声のエンコーダーを始められません: このシステムの FFmpeg に %2 がありません</translation>
    </message>
    <message>
        <source>%1: sound at %2 Hz cannot be encoded</source>
        <translation>%1: %2 Hz の音声はエンコードできません</translation>
    </message>
    <message>
        <source>%1: the file is closed</source>
        <translation>%1: ファイルはもう閉じています</translation>
    </message>
    <message>
        <source>%1: a picture of %2 × %3 came for a video of %4 × %5</source>
        <translation>%1: %4 × %5 の動画に %2 × %3 の画像が来ました</translation>
    </message>
    <message>
        <source>%1: %2 sound frames cannot be taken</source>
        <translation>%1: %2 サンプルフレームの音声は受け付けられません</translation>
    </message>
</context>
<context>
    <name>hy3tool</name>
    <message>
        <source>cannot read</source>
        <translation>読み込めません</translation>
    </message>
    <message>
        <source>%1: %2 bytes is far too large for fare data</source>
        <translation>%1: %2 バイトは運賃データとして大きすぎます</translation>
    </message>
    <message>
        <source>cannot write</source>
        <translation>書き込めません</translation>
    </message>
    <message>
        <source>%1: not written</source>
        <translation>%1: 書き込みませんでした</translation>
    </message>
    <message>
        <source>%1: %2 stop(s), %3 bytes</source>
        <translation>%1: 停留所 %2 件、%3 バイト</translation>
    </message>
    <message>
        <source>%1: %2 stop(s)</source>
        <translation>%1: 停留所 %2 件</translation>
    </message>
    <message>
        <source>%1: %2 bytes, count %3, %4 complete record(s)</source>
        <translation>%1: %2 バイト、件数 %3、完全なレコード %4 件</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Usage: hy3tool csv2hy3 IN.csv OUT.hy3
  or:  hy3tool hy3tocsv IN.hy3 OUT.csv
  or:  hy3tool check FILE.hy3
  or:  hy3tool gtfs-list FEED
  or:  hy3tool gtfs-import FEED (--route ID [--direction D] | --trip ID) --number N
                           [--out DIR] [--flat-fare YEN] [--cut]
  or:  hy3tool --help | --version</source>
        <translation>使い方: hy3tool csv2hy3 入力.csv 出力.hy3
  または: hy3tool hy3tocsv 入力.hy3 出力.csv
  または: hy3tool check ファイル.hy3
  または: hy3tool gtfs-list フィード
  または: hy3tool gtfs-import フィード (--route ID [--direction 方向] | --trip ID) --number 番号
                             [--out フォルダ] [--flat-fare 円] [--cut]
  または: hy3tool --help | --version</translation>
    </message>
    <message>
        <source>route %1  %2</source>
        <translation>系統 %1  %2</translation>
    </message>
    <message>
        <source>  no trips</source>
        <translation>  便なし</translation>
    </message>
    <message>
        <source>  direction %1: %2 trip(s), %3 stops</source>
        <translation>  方向 %1: 便 %2 件、停留所 %3</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>（なし）</translation>
    </message>
    <message>
        <source>, %1 → %2 (longest: trip %3)</source>
        <translation>、%1 → %2（最長: 便 %3）</translation>
    </message>
    <message>
        <source>--flat-fare %1: a whole number of yen, 0..32767</source>
        <translation>--flat-fare %1: 0～32767 の整数の円で指定して下さい</translation>
    </message>
    <message>
        <source>gtfs-import: unknown or incomplete option &quot;%1&quot;</source>
        <translation>gtfs-import: 不明または不完全なオプション「%1」</translation>
    </message>
    <message>
        <source>gtfs-import: give the feed, --route or --trip (one of them), and --number 0..99999</source>
        <translation>gtfs-import: フィード、--route か --trip のどちらか一つ、--number 0～99999 を指定して下さい</translation>
    </message>
    <message>
        <source>gtfs-import: --direction goes with --route, not with --trip</source>
        <translation>gtfs-import: --direction は --trip ではなく --route と一緒に使います</translation>
    </message>
    <message>
        <source>%1: not a folder</source>
        <translation>%1: フォルダではありません</translation>
    </message>
    <message>
        <source>nothing written</source>
        <translation>何も書き込みませんでした</translation>
    </message>
    <message>
        <source>%1: not UTF-8 text; left as it is</source>
        <translation>%1: UTF-8 のテキストではないため、そのままにしました</translation>
    </message>
    <message>
        <source>route %1 from trip %2 (route %3%4): %5 stops, %6 → %7</source>
        <translation>系統 %1（便 %2、route %3%4）: 停留所 %5、%6 → %7</translation>
    </message>
    <message>
        <source>, direction %1</source>
        <translation>、方向 %1</translation>
    </message>
    <message>
        <source>%1: %2 bytes</source>
        <translation>%1: %2 バイト</translation>
    </message>
    <message>
        <source>%1: %2 announcement(s)</source>
        <translation>%1: 案内放送 %2 件</translation>
    </message>
    <message>
        <source>%1: %2 reading(s)</source>
        <translation>%1: 読み %2 件</translation>
    </message>
    <message>
        <source>Converts, checks and imports the fare files of the simulator.

Commands:
  csv2hy3, hy3tocsv  convert a fare file to and from a CSV a spreadsheet can edit
  check              report what is wrong with a fare file, and what the program
                     makes of it
  gtfs-list FEED     list a transit feed&apos;s routes (GTFS, GTFS-JP), a .zip or a
                     folder: each route&apos;s id and names, its directions, trips
                     and stop counts
  gtfs-import FEED   write one trip of the feed as route N: DIR/N.hy3 (fare file),
                     DIR/Ntp.csv (announcements), the stops&apos; kana readings into
                     DIR/readings.txt (other lines of that file are kept), and
                     the trip&apos;s times into DIR/Ntt.csv, by which velodnactl
                     can run the route

Options of gtfs-import:
  --route ID         the route_id to import; its longest trip in the direction
                     is used
  --direction D      the direction_id (may be left out when the route runs one
                     way only)
  --trip ID          one trip_id instead of --route
  --number N         the route number to write under (0..99999)
  --out DIR          the folder to write to (default: the current folder)
  --flat-fare YEN    one fare for every ride, instead of the feed&apos;s fares
  --cut              keep the first 70 stops of a longer trip instead of refusing
                     it

Options:
  -h, --help         show this help and exit
      --version      show the version and exit

Exit status: 0 done (check: no findings), 1 the input has errors and nothing
was written, 2 wrong arguments, 3 a file could not be read or written,
4 check found warnings only.

docs/fare-files.md describes the files and how a feed maps onto them.</source>
        <translation>シミュレーターの運賃ファイルを変換し、検査し、取り込みます。

コマンド:
  csv2hy3, hy3tocsv  運賃ファイルと、表計算ソフトで編集できる CSV とを相互に変換する
  check              運賃ファイルの誤りと、プログラムがそれをどう読むかを報告する
  gtfs-list フィード 交通機関のフィード（GTFS、GTFS-JP。.zip またはフォルダ）の系統を
                     一覧する: 系統ごとの ID と名前、方向、便と停留所の数
  gtfs-import フィード
                     フィードの一つの便を系統 番号 として書き出す: フォルダ/番号.hy3
                     （運賃ファイル）、フォルダ/番号tp.csv（案内放送）、停留所のかなの
                     読みを フォルダ/readings.txt へ（このファイルの他の行は残す）、
                     便の時刻を フォルダ/番号tt.csv へ（velodnactl がこれで系統を運行する）

gtfs-import のオプション:
  --route ID         取り込む route_id。その方向で最も長い便を使う
  --direction 方向   direction_id（系統が一方向だけなら省略できる）
  --trip ID          --route の代わりに一つの trip_id
  --number 番号      書き出す系統番号（0～99999）
  --out フォルダ     書き出すフォルダ（既定は現在のフォルダ）
  --flat-fare 円     フィードの運賃の代わりに、どの乗車にも同じ運賃
  --cut              70 停留所を超える便を断らずに、最初の 70 停留所を残す

オプション:
  -h, --help         このヘルプを表示して終わる
      --version      バージョンを表示して終わる

終了ステータス: 0 完了（check: 指摘なし）、1 入力に誤りがあり何も書き込まなかった、
2 引数の誤り、3 ファイルを読み書きできなかった、4 check で警告だけが見つかった。

ファイルの形式とフィードの対応は docs/fare-files.md にあります。</translation>
    </message>
    <message>
        <source>%1: cannot remove the timetable of an earlier import</source>
        <translation>%1: 以前の取り込みの時刻表を削除できません</translation>
    </message>
    <message>
        <source>%1: the times of %2 stop(s)</source>
        <translation>%1: %2 停留所の時刻</translation>
    </message>
</context>
<context>
    <name>in4tool</name>
    <message>
        <source>Usage: in4tool dump FILE.in4
  or:  in4tool set FILE.in4 NAME=VALUE...
  or:  in4tool --help | --version</source>
        <translation>使い方: in4tool dump ファイル.in4
  または: in4tool set ファイル.in4 名前=値...
  または: in4tool --help | --version</translation>
    </message>
    <message>
        <source>cannot read</source>
        <translation>読み込めません</translation>
    </message>
    <message>
        <source>%1: not a settings file: it ends before field %2</source>
        <translation>%1: 設定ファイルではありません: 項目 %2 の前で終わっています</translation>
    </message>
    <message>
        <source>&quot;%1&quot; (%2 bytes)</source>
        <translation>&quot;%1&quot;（%2 バイト）</translation>
    </message>
    <message>
        <source>%1: expected NAME=VALUE</source>
        <translation>%1: 名前=値 の形で指定して下さい</translation>
    </message>
    <message>
        <source>%1: value not storable in %2</source>
        <translation>%1: この値は %2 に入れられません</translation>
    </message>
    <message>
        <source>%1: no such field (see in4tool dump)</source>
        <translation>%1: そのような項目はありません（in4tool dump を参照）</translation>
    </message>
    <message>
        <source>cannot write</source>
        <translation>書き込めません</translation>
    </message>
    <message>
        <source>%1: not a settings file: field %2 holds a value the program does not take</source>
        <translation>%1: 設定ファイルではありません: 項目 %2 の値はプログラムが受け付けない値です</translation>
    </message>
    <message>
        <source>Shows and edits the settings file of the simulator (VelodnaDar4.in4).

Commands:
  dump FILE.in4             list every field with its number, name and value
  set FILE.in4 NAME=VALUE...
                            change the named fields; a missing file is made
                            first with the program&apos;s defaults. The file is
                            written through a synced temporary file, so a
                            refused run or a full disk leaves the old file as
                            it was

Options:
  -h, --help                show this help and exit
      --version             show the version and exit

NAME is a control name as dump shows it, e.g. txtSelectSound(0)=sounds/chime.wav,
Text2(0)=., Option6(0)=-1, frmCtl.Left=9000. Numbers are decimal or 0x hex.

Exit status: 0 done, 1 the file or an assignment was refused and nothing was
written, 2 wrong arguments, 3 a file could not be read or written.</source>
        <translation>シミュレーターの設定ファイル（VelodnaDar4.in4）を表示し、編集します。

コマンド:
  dump ファイル.in4          すべての項目を番号、名前、値とともに一覧する
  set ファイル.in4 名前=値...
                            指定した項目を変更する。ファイルがなければ先に
                            プログラムの既定値で作る。ファイルは同期した一時
                            ファイルを通して書くので、受け付けられなかったときや
                            ディスクが一杯のときは元のファイルがそのまま残る

オプション:
  -h, --help                このヘルプを表示して終わる
      --version             バージョンを表示して終わる

名前 は dump が示すコントロール名です。例: txtSelectSound(0)=sounds/chime.wav、
Text2(0)=.、Option6(0)=-1、frmCtl.Left=9000。数値は 10 進数か 0x で始まる 16 進数です。

終了ステータス: 0 完了、1 ファイルか代入を受け付けず何も書き込まなかった、
2 引数の誤り、3 ファイルを読み書きできなかった。</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>%1 needs a display for its windows, and %2 is not set.</source>
        <translation>%1 のウィンドウにはディスプレイが必要ですが、%2 が設定されていません。</translation>
    </message>
    <message>
        <source>%1 needs a display for its windows, and cannot open X display &quot;%2&quot;.</source>
        <translation>%1 のウィンドウにはディスプレイが必要ですが、X ディスプレイ &quot;%2&quot; を開けません。</translation>
    </message>
    <message>
        <source>%1 needs a display for its windows, and cannot open X display &quot;%2&quot; (%3).</source>
        <translation>%1 のウィンドウにはディスプレイが必要ですが、X ディスプレイ &quot;%2&quot; を開けません（%3）。</translation>
    </message>
    <message>
        <source>%1 needs a display for its windows, and cannot reach Wayland display &quot;%2&quot;.</source>
        <translation>%1 のウィンドウにはディスプレイが必要ですが、Wayland ディスプレイ &quot;%2&quot; に接続できません。</translation>
    </message>
    <message>
        <source>Without one, --export-png draws the panel into a PNG file (see --help).</source>
        <translation>ディスプレイがなくても、--export-png でパネルを PNG ファイルに描けます（--help を参照）。</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>two sentences of one line</comment>
        <translation>%1%2</translation>
    </message>
</context>
<context>
    <name>plgtool</name>
    <message>
        <source>Usage: plgtool check FILE
  or:  plgtool info FILE
  or:  plgtool render FILE OUT.png [--stop NAME] [--date D] [--time T]
                      [--route N] [--ticket N] [--row N] [--company I]
  or:  plgtool [COMMAND] --help
  or:  plgtool --version</source>
        <translation>使い方: plgtool check ファイル
  または: plgtool info ファイル
  または: plgtool render ファイル 出力.png [--stop 名前] [--date 日付] [--time 時刻]
                        [--route 番号] [--ticket 番号] [--row 行] [--company 番号]
  または: plgtool [コマンド] --help
  または: plgtool --version</translation>
    </message>
    <message>
        <source>Checks ticket plug-ins (.4SP), lists what they can print and draws a ticket
from one.

Commands:
  check FILE    tell whether FILE is a valid plug-in, or where its first fault
                is: prints &quot;ok&quot;, or &quot;FILE:LINE: FIELD: message&quot; (LINE 0 is
                the file as a whole; FIELD is left out when the line as a
                whole is wrong)
  info FILE     print the property lines the options dialog lists: six lines,
                or ten when it prints barcodes
  render FILE OUT.png
                draw one ticket at the plug-in&apos;s preview size as a PNG picture

Options of render:
  --stop NAME   stop name (default empty)
  --date D      date text (default today, yyyy/mm/dd)
  --time T      time text (default now, hh:mm:ss)
  --route N     route number (default 0)
  --ticket N    ticket number (default 1)
  --row N       1-based row of the fare table (default 1)
  --company I   index into the plug-in&apos;s companies, -1 for none (default -1)

Options:
  -h, --help    show this help (after a command, the command&apos;s own) and exit
      --version show the version and exit

Exit status: 0 done, 1 the file is not a valid plug-in, 2 wrong arguments,
3 the picture could not be written.</source>
        <translation>整理券プラグイン（.4SP）を検査し、印字できる項目を一覧し、整理券を描きます。

コマンド:
  check ファイル  ファイルが正しいプラグインか、最初の誤りがどこかを示す: &quot;ok&quot; か
                  &quot;ファイル:行: 項目: メッセージ&quot; を表示する（行 0 はファイル全体、
                  行全体が誤りのときは 項目 を省く）
  info ファイル   設定ダイアログが一覧するプロパティの行を表示する: 6 行、
                  バーコードを印字するものは 10 行
  render ファイル 出力.png
                  プラグインのプレビューの大きさで整理券を一枚 PNG 画像に描く

render のオプション:
  --stop 名前     停留所名（既定は空）
  --date 日付     日付の文字（既定は今日、yyyy/mm/dd）
  --time 時刻     時刻の文字（既定は現在、hh:mm:ss）
  --route 番号    系統番号（既定は 0）
  --ticket 番号   整理券番号（既定は 1）
  --row 行        運賃表の 1 から数えた行（既定は 1）
  --company 番号  プラグインの会社の番号、-1 はなし（既定は -1）

オプション:
  -h, --help      このヘルプ（コマンドの後ではそのコマンドのヘルプ）を表示して終わる
      --version   バージョンを表示して終わる

終了ステータス: 0 完了、1 正しいプラグインではない、2 引数の誤り、
3 画像を書き込めなかった。</translation>
    </message>
    <message>
        <source>Usage: plgtool check FILE
Reads FILE as a ticket plug-in. Prints &quot;ok&quot; and exits 0 when it is valid;
otherwise prints &quot;FILE:LINE: FIELD: message&quot; for the first fault and exits 1.
LINE 0 stands for the file as a whole; FIELD is left out when the line as a
whole is wrong.</source>
        <translation>使い方: plgtool check ファイル
ファイルを整理券プラグインとして読みます。正しければ &quot;ok&quot; を表示して 0 で終わり、
そうでなければ最初の誤りについて &quot;ファイル:行: 項目: メッセージ&quot; を表示して 1 で終わります。
行 0 はファイル全体を指し、行全体が誤りのときは 項目 を省きます。</translation>
    </message>
    <message>
        <source>Usage: plgtool info FILE
Prints the plug-in&apos;s property lines as the options dialog lists them: six
lines, or ten when it prints barcodes. Exits 1 when FILE is not a valid plug-in.</source>
        <translation>使い方: plgtool info ファイル
設定ダイアログが一覧するとおりにプラグインのプロパティの行を表示します: 6 行、
バーコードを印字するものは 10 行。ファイルが正しいプラグインでなければ 1 で終わります。</translation>
    </message>
    <message>
        <source>Usage: plgtool render FILE OUT.png [options]
Draws one ticket at the plug-in&apos;s preview size and writes it as PNG.
  --stop NAME    stop name (default empty)
  --date D       date text (default today, yyyy/mm/dd)
  --time T       time text (default now, hh:mm:ss)
  --route N      route number (default 0)
  --ticket N     ticket number (default 1)
  --row N        1-based row of the fare table (default 1)
  --company I    index into the plug-in&apos;s companies, -1 for none (default -1)
Exits 1 when FILE is not a valid plug-in, 3 when OUT.png cannot be written.</source>
        <translation>使い方: plgtool render ファイル 出力.png [オプション]
プラグインのプレビューの大きさで整理券を一枚描き、PNG として書き出します。
  --stop 名前     停留所名（既定は空）
  --date 日付     日付の文字（既定は今日、yyyy/mm/dd）
  --time 時刻     時刻の文字（既定は現在、hh:mm:ss）
  --route 番号    系統番号（既定は 0）
  --ticket 番号   整理券番号（既定は 1）
  --row 行        運賃表の 1 から数えた行（既定は 1）
  --company 番号  プラグインの会社の番号、-1 はなし（既定は -1）
ファイルが正しいプラグインでなければ 1、出力.png を書き込めなければ 3 で終わります。</translation>
    </message>
    <message>
        <source>plgtool: %1 needs a value</source>
        <translation>plgtool: %1 には値が必要です</translation>
    </message>
    <message>
        <source>plgtool: unknown option %1</source>
        <translation>plgtool: 不明なオプション %1</translation>
    </message>
    <message>
        <source>plgtool: %1: not a number in range: %2</source>
        <translation>plgtool: %1: 範囲内の数字ではありません: %2</translation>
    </message>
    <message>
        <source>%1: cannot write the picture: %2</source>
        <translation>%1: 画像を書き込めません: %2</translation>
    </message>
    <message>
        <source>%1: cannot write the picture: it could not be encoded</source>
        <translation>%1: 画像を書き込めません: 符号化できませんでした</translation>
    </message>
</context>
<context>
    <name>velodnactl</name>
    <message>
        <source>--interval %1: a number of seconds above 0, up to %2</source>
        <translation>--interval %1: 0 より大きく %2 以下の秒数を指定して下さい</translation>
    </message>
    <message>
        <source>--speed %1: a factor from %2 to %3</source>
        <translation>--speed %1: %2 から %3 までの倍率を指定して下さい</translation>
    </message>
    <message>
        <source>run: unknown or incomplete option &quot;%1&quot;</source>
        <translation>run: 不明か不完全なオプション「%1」</translation>
    </message>
    <message>
        <source>run: give --interval SECONDS or --timetable (one of them)</source>
        <translation>run: --interval 秒数 か --timetable のどちらか一方を指定して下さい</translation>
    </message>
    <message>
        <source>run: --tape goes with --interval, not with --timetable</source>
        <translation>run: --tape は --interval と使います。--timetable とは使えません</translation>
    </message>
    <message>
        <source>run: --speed and --fare-folder go with --timetable</source>
        <translation>run: --speed と --fare-folder は --timetable と使います</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>コマンドがありません</translation>
    </message>
    <message>
        <source>%1: takes no arguments</source>
        <translation>%1: 引数は取りません</translation>
    </message>
    <message>
        <source>%1: give one of %2</source>
        <translation>%1: %2 のどれかを指定して下さい</translation>
    </message>
    <message>
        <source>route: give the route and the section, as typed on the keypad</source>
        <translation>route: 系統と区間を、テンキーで打つとおりに指定して下さい</translation>
    </message>
    <message>
        <source>%1: the only option is --json</source>
        <translation>%1: オプションは --json だけです</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>不明なコマンド「%1」</translation>
    </message>
    <message>
        <source>Usage: velodnactl route ROUTE SECTION | reset | next | back
  or:  velodnactl clear on|off | late-night on|off
  or:  velodnactl tape next|back|stop | backlight off|on1|on2
  or:  velodnactl state [--json] | watch [--json]
  or:  velodnactl run --interval SECONDS [--tape]
  or:  velodnactl run --timetable [--speed N] [--fare-folder DIR]
  or:  velodnactl --help | --version</source>
        <translation>使い方: velodnactl route 系統 区間 | reset | next | back
  または: velodnactl clear on|off | late-night on|off
  または: velodnactl tape next|back|stop | backlight off|on1|on2
  または: velodnactl state [--json] | watch [--json]
  または: velodnactl run --interval 秒数 [--tape]
  または: velodnactl run --timetable [--speed 倍率] [--fare-folder フォルダ]
  または: velodnactl --help | --version</translation>
    </message>
    <message>
        <source>Drives the running fare display program over the session bus, as its console
does, and follows it.

Commands:
  route ROUTE SECTION  type the route and the section on the keypad and reset
  reset                reset with the entry already on the keypad
  next, back           one stop forward or back
  clear on|off         the display clear
  late-night on|off    the late-night fares
  tape next|back|stop  the announcement tape
  backlight off|on1|on2
                       the panel&apos;s backlight
  state                print the route, the stop, the fares and the switches
  watch                print a line for each stop change and route load until
                       the program quits
  run                  step the loaded route to its last stop

Options:
      --json           state and watch: print JSON (watch: one object a line)
      --interval SECONDS
                       run: one step every SECONDS, a decimal number
      --tape           run: step by the announcement tape, as its next button
                       does, so each stop is announced
      --timetable      run: step at the times of the route&apos;s timetable, ROUTEtt.csv
                       (written by hy3tool gtfs-import), from the current stop
      --speed N        run --timetable: N times as fast (default 1)
      --fare-folder DIR
                       run --timetable: the folder of the timetable (default:
                       the current folder)
  -h, --help           show this help and exit
      --version        show the version and exit

Exit status: 0 done, 1 the program refused the call (its message is printed),
2 wrong arguments, 3 the program is not running, 4 no usable answer, a run
that could not go on, or a timetable that cannot be read.</source>
        <translation>実行中の運賃表示プログラムを、操作卓と同じようにセッションバスから操作し、
その動きを追います。

コマンド:
  route 系統 区間      系統と区間をテンキーで打ち、リセットする
  reset                テンキーに入っている内容でリセットする
  next, back           一停留所進める、戻す
  clear on|off         表示消去
  late-night on|off    深夜運賃
  tape next|back|stop  案内テープ
  backlight off|on1|on2
                       表示器のバックライト
  state                系統、停留所、運賃、各スイッチを表示する
  watch                停留所が変わるたび、系統を読み込むたびに一行表示する
                       （プログラムが終わるまで）
  run                  読み込んだ系統を最後の停留所まで進める

オプション:
      --json           state と watch: JSON で表示する（watch は一行に一つ）
      --interval 秒数
                       run: 秒数ごとに一つ進める（小数も可）
      --tape           run: 案内テープの「送り」と同じく、テープで進める
                       （停留所ごとに案内が流れる）
      --timetable      run: 系統の時刻表 系統tt.csv（hy3tool gtfs-import が書く）の
                       時刻に合わせて、今の停留所から進める
      --speed 倍率     run --timetable: 倍率倍の速さで進める（既定は 1）
      --fare-folder フォルダ
                       run --timetable: 時刻表のあるフォルダ（既定は現在のフォルダ）
  -h, --help           このヘルプを表示して終わる
      --version        バージョンを表示して終わる

終了ステータス: 0 完了、1 プログラムが呼び出しを断った（その理由を表示する）、
2 引数の誤り、3 プログラムが動いていない、4 使える応答がない、運行を続けられ
なかった、または時刻表を読めない。</translation>
    </message>
    <message>
        <source>no route loaded</source>
        <translation>系統が読み込まれていません</translation>
    </message>
    <message>
        <source>route %1 section %2: stop %3 (%4/%5) %6</source>
        <translation>系統 %1 区間 %2: 停留所 %3（%4/%5）%6</translation>
    </message>
    <message>
        <source>on</source>
        <translation>入</translation>
    </message>
    <message>
        <source>off</source>
        <translation>切</translation>
    </message>
    <message>
        <source>fares: %1</source>
        <translation>運賃: %1</translation>
    </message>
    <message>
        <source>(none shown)</source>
        <translation>（表示なし）</translation>
    </message>
    <message>
        <source>display clear: %1, late night: %2</source>
        <translation>表示消去: %1、深夜: %2</translation>
    </message>
    <message>
        <source>tape: %1 of %2</source>
        <translation>テープ: %2 中 %1</translation>
    </message>
    <message>
        <source>Velodna is not running: %1 is not on the session bus</source>
        <translation>Velodna が動いていません: セッションバスに %1 がありません</translation>
    </message>
    <message>
        <source>no answer from Velodna: %1 (%2)</source>
        <translation>Velodna から使える応答がありません: %1（%2）</translation>
    </message>
    <message>
        <source>Velodna has quit</source>
        <translation>Velodna が終了しました</translation>
    </message>
    <message>
        <source>no route is loaded: load one with &quot;velodnactl route ROUTE SECTION&quot; first</source>
        <translation>系統が読み込まれていません: 先に「velodnactl route 系統 区間」で読み込んで下さい</translation>
    </message>
    <message>
        <source>already at the last stop: %1</source>
        <translation>すでに最後の停留所です: %1</translation>
    </message>
    <message>
        <source>cannot read</source>
        <translation>読み込めません</translation>
    </message>
    <message>
        <source>%1: %2 bytes is far too large for a timetable</source>
        <translation>%1: %2 バイトは時刻表として大きすぎます</translation>
    </message>
    <message>
        <source>%1: no time for stop %2</source>
        <translation>%1: 停留所 %2 の時刻がありません</translation>
    </message>
    <message>
        <source>the timetable has no time for stop %1</source>
        <translation>時刻表に停留所 %1 の時刻がありません</translation>
    </message>
    <message>
        <source>the tape ended before the last stop: %1</source>
        <translation>最後の停留所の前にテープが終わりました: %1</translation>
    </message>
    <message>
        <source>the stop did not move on: %1</source>
        <translation>停留所が進みませんでした: %1</translation>
    </message>
    <message>
        <source>no session bus: %1</source>
        <translation>セッションバスがありません: %1</translation>
    </message>
</context>
</TS>
