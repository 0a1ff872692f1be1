/*
 * Keeps a catalogue of the program's texts in English and Russian and turns a text given in either
 * language into its form in the wanted one. A translation looks the text up, picks the form by the
 * explicit language or else by the one stored in g_language, and then leaves the values to
 * SubstituteParams; a counted text also goes through russianPluralForm. A text that is not found
 * keeps its own words, so a missing entry costs a translation and not the message. The language
 * read from the environment is merely returned: it takes effect once a caller passes it to
 * setLanguage.
 */
#include "sys/KVXi18n.h"

#include "sys/KVXGeneral.h"
#include "sys/platform/Os.h"

namespace nirvok {

namespace {

// The language set for the whole process. Empty is a state of its own and not another way to say
// English: TranslateText then gives its text back untouched, so "Очистка" stays "Очистка", and
// TranslatePlural keeps to the language its text was written in. setLanguage is the one place that
// writes it. It has no lock, so setLanguage must not run while another thread translates or calls
// currentLanguage.
std::optional<Language> g_language;

// Each built-in text once, in both languages. Code names a text by its
// English form (for a counted text, its form for 1); the Russian forms are
// accepted as keys too, for texts that reach us from elsewhere already
// translated.
constexpr CatalogueEntry kCatalogue[] = {
    // Progress windows and dialog titles.
    {"Shredding (%1 pass %2/%3) %4", "Уничтожение (%1, проход %2 из %3) %4"},
    {"Wiping the free space of %1", "Очистка свободного места на диске %1"},
    {"Wiping", "Очистка"},
    {"Progress", "Ход работы"},
    {"<unknown>", "<неизвестно>"},
    {"pass %1 of %2", "проход %1 из %2"},
    {"file %1 of %2", "файл %1 из %2"},
    // The progress line.
    {"item %1/%2", "элемент %1/%2"},
    {"file %1/%2", "файл %1/%2"},
    {"pass %1/%2", "проход %1/%2"},
    {"file %1", "файл %1"},
    {"Item %1 of %2", "Элемент %1 из %2"},
    {"%1 of %2", "%1 из %2"},
    {"%1/s", "%1/с"},
    // "ещё", not "осталось": the verb would have to agree with the count.
    {"%1 left", "ещё %1"},
    {"Warning", "Предупреждение"},
    {"Error", "Ошибка"},
    {"Information", "Сведения"},
    {"Confirm", "Подтверждение"},
    {"Custom", "Свои данные"},
    // Options and lists.
    {"an empty PATH names nothing", "пустой ПУТЬ ничего не называет"},
    {"unknown method '%1' (1-5, random, rcmp, dod-e, dod-ece, gutmann, zeros, ones)",
     "неизвестный алгоритм «%1» (1-5, random, rcmp, dod-e, dod-ece, gutmann, zeros, ones)"},
    {"passes must be a whole number of at least 1, not '%1'",
     "число проходов должно быть целым, не меньше 1, а не «%1»"},
    {"segment must be OFFSET:LENGTH in bytes, not '%1'",
     "участок задаётся как СМЕЩЕНИЕ:ДЛИНА в байтах, а не «%1»"},
    {"--free-space takes one folder", "--free-space принимает одну папку"},
    {"--passes applies only to the methods random, zeros and ones",
     "--passes применим только к алгоритмам random, zeros и ones"},
    {"--free-space takes no PATH, --list, --keep or --segment",
     "--free-space не сочетается с ПУТЁМ, --list, --keep и --segment"},
    {"nothing to shred: give a PATH or --list FILE", "нечего уничтожать: укажите ПУТЬ или --list ФАЙЛ"},
    {"--segment overwrites part of a file only: give --keep as well",
     "--segment перезаписывает лишь часть файла: укажите и --keep"},
    {"the standard input is given as a list twice: it can be read only once",
     "стандартный ввод указан как список дважды: его можно прочитать лишь раз"},
    {"cannot read list %1: %2", "не удалось прочитать список %1: %2"},
    {"refusing list %1: %2", "список %1 отвергнут: %2"},
    {"the list is larger than 64 MiB", "список больше 64 МиБ"},
    {"line %1 holds a NUL byte (a UTF-16 or binary list?)",
     "строка %1 содержит нулевой байт (список в UTF-16 или двоичный?)"},
    {"line %1 is not text in this system's encoding", "строка %1 не является текстом в кодировке системы"},
    {"line %1 is longer than a path can be", "строка %1 длиннее, чем может быть путь"},
    {"entry %1 is longer than a path can be", "запись %1 длиннее, чем может быть путь"},
    {"entry %1 is empty: an empty name names nothing", "запись %1 пуста: пустое имя ничего не называет"},
    {"cannot write the report %1: %2", "не удалось записать отчёт %1: %2"},
    {"the report path is empty", "путь отчёта пуст"},
    {"it lies inside %1, which this run destroys", "он внутри %1, который этот запуск уничтожает"},
    {"it is a folder", "это папка, а не файл"},
    {"it is not a regular file", "это не обычный файл"},
    // What --version says, in the words GNU programs use.
    {"The Nirvok developers", "Разработчики Нирвока"},
    {"License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.",
     "Лицензия GPLv3+: GNU GPL версии 3 или новее <https://gnu.org/licenses/gpl.html>."},
    {"This is free software: you are free to change and redistribute it.",
     "Это свободное ПО: вы можете изменять и распространять его."},
    {"There is NO WARRANTY, to the extent permitted by law.",
     "Нет НИКАКИХ ГАРАНТИЙ в пределах, допускаемых законом."},
    {"Error running external (3rd party) free space shredder",
     "Ошибка запуска внешней программы очистки свободного места"},
    // Methods.
    {"Zeros", "Нули"},
    {"Ones", "Единицы"},
    {"Pseudorandom data", "Случайные данные"},
    {"RCMP (DSX)", "RCMP (DSX)"},
    {"US DoD 5220.22-M (E)", "US DoD 5220.22-M (E)"},
    {"US DoD 5220.22-M (ECE)", "US DoD 5220.22-M (ECE)"},
    {"Gutmann (35 passes)", "Gutmann (35 проходов)"},
    // What a shred or a wipe could not do.
    {"User cancelled", "Отменено пользователем"},
    {"failed", "ошибка"},
    {"unexpected error", "непредвиденная ошибка"},
    {"cannot open", "не удалось открыть"},
    {"cannot open for writing", "не удалось открыть для записи"},
    {"cannot open the folder", "не удалось открыть папку"},
    {"cannot read the folder", "не удалось прочитать папку"},
    {"cannot write", "не удалось записать"},
    {"cannot close", "не удалось закрыть"},
    {"cannot delete", "не удалось удалить"},
    {"cannot read back", "не удалось прочитать записанное"},
    {"read back other bytes than written at offset %1",
     "прочитаны не те байты, что записаны, по смещению %1"},
    {"cannot remove the folder", "не удалось удалить папку"},
    {"cannot create the temporary folder", "не удалось создать временную папку"},
    {"cannot lock the temporary folder", "не удалось заблокировать временную папку"},
    {"cannot read the length of the device", "не удалось узнать размер устройства"},
    {"cannot read the size", "не удалось узнать размер"},
    {"cannot remove the temporary folder", "не удалось удалить временную папку"},
    {"cannot read the free space", "не удалось узнать свободное место"},
    {"cannot create a fill file", "не удалось создать файл заполнения"},
    {"cannot write a fill file", "не удалось записать файл заполнения"},
    {"cannot start the external free-space shredder",
     "не удалось запустить внешнюю программу очистки свободного места"},
    {"no free space to wipe", "нет свободного места для очистки"},
    {"no data for the pass", "нет данных для прохода"},
    {"is a folder", "это папка"},
    {"is a mount point, left alone", "это точка монтирования, оставлена нетронутой"},
    {"not a folder of a mounted file system", "не папка подключённой файловой системы"},
    {"refusing to shred the root folder", "корневая папка системы не удаляется"},
    {"refusing to shred '.' or '..'", "папки «.» и «..» не удаляются"},
    {"the segment is empty: nothing was overwritten", "участок пуст: ничего не перезаписано"},
    {"grew while being overwritten, left in place", "вырос во время перезаписи, оставлен на месте"},
    {"changed while being shredded, left alone", "изменился во время удаления, оставлен нетронутым"},
    {"fill-file sizes must be positive", "размеры файлов заполнения должны быть положительными"},
    {"buffer size below 1", "размер буфера меньше 1"},
    {"a path cannot hold a NUL byte", "путь не может содержать байт NUL"},
    {"not overwritten, so not removed", "не перезаписан, поэтому не удалён"},
    {"not a fill file, left alone", "не файл заполнения, оставлен нетронутым"},
    // An entry removed without the renames that hide its name.
    {"could not be renamed before it was removed: its original name may stay on the disk",
     "не удалось переименовать перед удалением: исходное имя может остаться на диске"},
    // A small file whose batch ended at another file's failure.
    {"was not overwritten: the run stopped at another file's failure, and it stays as it was",
     "не перезаписан: работа остановилась на ошибке другого файла, и он остался как был"},

    // Dry run and verbose.
    {"is a mount point: its content was destroyed, the folder itself stays",
     "это точка монтирования: её содержимое уничтожено, сама папка остаётся"},
    {"removed", "удалён"},
    {"warning: %1: %2", "предупреждение: %1: %2"},
    {"overwritten and kept in place", "перезаписан и оставлен на месте"},
    {"--report cannot go with --dry-run: a report of a run that did not happen could be taken for proof of one",
     "--report не сочетается с --dry-run: отчёт о непроведённой работе можно принять за подтверждение"},
    {"%1 file", "%1 файл", "%1 files", "%1 файла", "%1 файлов"},
    {"%1 folder", "%1 папка", "%1 folders", "%1 папки", "%1 папок"},
    {"%1 subfolder", "%1 вложенная папка", "%1 subfolders", "%1 вложенные папки", "%1 вложенных папок"},
    {"%1 symbolic link", "%1 символическая ссылка", "%1 symbolic links", "%1 символические ссылки",
     "%1 символических ссылок"},
    {"%1 special file", "%1 особый файл", "%1 special files", "%1 особых файла", "%1 особых файлов"},
    {"%1 byte", "%1 байт", "%1 bytes", "%1 байта", "%1 байт"},
    {"%1 pass", "%1 проход", "%1 passes", "%1 прохода", "%1 проходов"},
    {"%1: file, %2", "%1: файл, %2"},
    {"%1: block device, %2, overwritten whole and left in place",
     "%1: блочное устройство, %2, перезаписывается целиком и остаётся на месте"},
    {"%1: symbolic link, never followed: only the entry would go",
     "%1: символическая ссылка, по ней не переходят: удалена была бы лишь запись"},
    {"%1: special file: only the entry would go", "%1: особый файл: удалена была бы лишь запись"},
    {"%1: folder with %2, %3, %4, %5", "%1: папка: %2, %3, %4, %5"},
    {"%1: counted with an item before", "%1: уже учтён с одним из предыдущих элементов"},
    {"%1: its content would be destroyed, the folder itself would stay (a mount point)",
     "%1: содержимое было бы уничтожено, сама папка осталась бы (точка монтирования)"},
    {"in all: %1, %2, %3, %4; %5 to write in %6", "всего: %1, %2, %3, %4; записать %5 за %6"},
    {"in all: %1, %2, %3, %4; at most %5 of each file to write in %6",
     "всего: %1, %2, %3, %4; записать не более %5 каждого файла за %6"},
    {"files would be overwritten and kept in place", "файлы были бы перезаписаны и оставлены на месте"},
    {"%1: free space of the %2 file system on %3: %4; %5 to write in %6",
     "%1: свободное место файловой системы %2 на %3: %4; записать %5 за %6"},
    {"%1: free space of the %2 file system: %3; %4 to write in %5",
     "%1: свободное место файловой системы %2: %3; записать %4 за %5"},
    {"%1 with names (hard links) outside it: only the names inside would go, the content would stay under the others",
     "%1 с именами (жёсткими ссылками) вне её: ушли бы лишь имена внутри, содержимое осталось бы под другими"},
    {"part of it could not be looked at: it is counted as far as it could be seen",
     "часть его не удалось просмотреть: учтено лишь то, что видно"},
    {"nothing was touched (dry run)", "ничего не тронуто (пробный запуск)"},
    // What the user should know of items that did not fail.
    {"has other names (hard links): the content overwritten was theirs too",
     "у него есть другие имена (жёсткие ссылки): перезаписанное содержимое было и их"},
    {"has other names (hard links): its content lives on under them; only this name was removed",
     "у него есть другие имена (жёсткие ссылки): под ними содержимое остаётся; удалено лишь это имя"},
    {"the segment lies past the end of the file's data: only the slack of its last block was "
     "overwritten",
     "участок лежит за концом данных файла: перезаписан лишь хвост его последнего блока"},
    {"the segment lies past the end of the file: nothing was overwritten",
     "участок лежит за концом файла: ничего не перезаписано"},
    {"is a symbolic link, never followed: only the entry was removed",
     "это символическая ссылка, по ней не переходили: удалена лишь сама запись"},
    {"is a symbolic link, never followed: nothing was overwritten",
     "это символическая ссылка, по ней не переходили: ничего не перезаписано"},
    // What is checked of an item and of each entry before anything is written.
    {"refusing to shred a character device, FIFO or socket: it holds no data of its own",
     "символьное устройство, FIFO и сокет не уничтожаются: своих данных в них нет"},
    {"refusing to shred an entry of %1, the kernel's own file system",
     "записи %1, собственной файловой системы ядра, не уничтожаются"},
    {"cannot be removed (no write access to its folder), left as it was",
     "не может быть удалён (нет права записи в его папку), оставлен как был"},
    {"cannot be removed (another user's, in a sticky folder), left as it was",
     "не может быть удалён (чужой, в папке с битом sticky), оставлен как был"},
    {"cannot be removed (its folder is immutable or append-only), left as it was",
     "не может быть удалён (его папка неизменяема или только для добавления), оставлен как был"},
    // Why a block device was left alone.
    {"is in use (%1), nothing was written", "используется (%1), ничего не записано"},
    {"is in use by the system or another program, nothing was written",
     "занято системой или другой программой, ничего не записано"},
    {"cannot tell whether it is in use, nothing was written",
     "не удалось выяснить, используется ли оно, ничего не записано"},
    {"it is mounted on %1", "оно смонтировано в %1"},
    {"%2 is mounted on %1", "%2 смонтирован в %1"},
    {"it is swap space", "оно служит для подкачки"},
    {"%1 is swap space", "%1 служит для подкачки"},
    {"the device %1 is stacked on it", "на нём построено устройство %1"},
    {"the device %1 is stacked on %2", "на %2 построено устройство %1"},
    {"the loop device %1 is set up over it", "на нём настроено петлевое устройство %1"},
    {"the loop device %1 is set up over %2", "на %2 настроено петлевое устройство %1"},
    // A segment of a sparse file.
    {"the segment lies in a hole of the file, which holds no data: nothing was overwritten",
     "участок лежит в пустом промежутке файла, где нет данных: ничего не перезаписано"},
    // What became of a cancelled item, what stays of a file with hard links
    // in one tree, and a wipe folder's name.
    {"User cancelled before a whole pass: the item stays",
     "Отменено пользователем до конца первого прохода: элемент остаётся на месте"},
    {"User cancelled after a whole pass: the item stays",
     "Отменено пользователем после целого прохода: элемент остаётся на месте"},
    {"User cancelled after a whole pass: the item was removed",
     "Отменено пользователем после целого прохода: элемент удалён"},
    {"User cancelled: the folder stays, with what was not destroyed yet",
     "Отменено пользователем: папка остаётся вместе с тем, что ещё не уничтожено"},
    {"had other names (hard links) in the same tree: its content was overwritten under the last "
     "of them; nothing of it stays",
     "у него были другие имена (жёсткие ссылки) в той же папке: содержимое перезаписано под "
     "последним из них; от него ничего не осталось"},
    {"cannot draw a name for the temporary folder", "не удалось выбрать имя для временной папки"},
    // The presenters' texts.
    // What keeps an overwrite in place from reaching every copy of an item.
    {"%1 is a copy-on-write file system: each pass goes to new blocks and the old data stays on "
     "the disk",
     "%1 — файловая система с копированием при записи: каждый проход ложится в новые блоки, а "
     "прежние данные остаются на диске"},
    {"some of its blocks are shared with other files or snapshots, which keep the old data",
     "часть его блоков общая с другими файлами или снимками, и там прежние данные останутся"},
    {"its data is stored compressed or encrypted, so the passes do not land on the old bytes",
     "его данные хранятся сжатыми или зашифрованными, и проходы не ложатся на прежние байты"},
    {"its data is kept inside the file system's own records, which the passes may not reach",
     "его данные хранятся в служебных записях файловой системы, куда проходы могут не попасть"},
    {"it is flash storage (SSD, memory card): cells the drive has remapped keep old data out of "
     "any program's reach; the device takes no discard (TRIM) requests, so only the drive's own "
     "erase command reaches them",
     "это флеш-память (SSD, карта памяти): ячейки, которые накопитель переназначил, хранят "
     "прежние данные вне досягаемости любой программы; устройство не принимает команды discard "
     "(TRIM), и до них дотянется только встроенная команда стирания самого накопителя"},
    {"it is flash storage (SSD, memory card): cells the drive has remapped keep old data out of "
     "any program's reach; discarding the whole device after the overwrite helps (blkdiscard)",
     "это флеш-память (SSD, карта памяти): ячейки, которые накопитель переназначил, хранят "
     "прежние данные вне досягаемости любой программы; после перезаписи поможет discard всего "
     "устройства (blkdiscard)"},
    {"it is on flash storage (SSD, memory card): cells the drive has remapped keep old data out "
     "of any program's reach; trimming the free space afterwards helps (fstrim)",
     "он на флеш-памяти (SSD, карта памяти): ячейки, которые накопитель переназначил, хранят "
     "прежние данные вне досягаемости любой программы; после удаления поможет TRIM свободного "
     "места (fstrim)"},
    {"it is in memory (%1): pages of it may have gone to swap, which the overwrite does not reach",
     "он в памяти (%1): его страницы могли попасть в раздел подкачки, куда перезапись не достаёт"},
    {"%1 (on %2)", "%1 (%2)"},
    {"it is a loop device: its data is the file %1, so the old data is reached only as far as an "
     "overwrite of that file reaches it on its file system",
     "это loop-устройство: его данные — файл %1, и прежние данные достижимы ровно настолько, "
     "насколько их достигает перезапись этого файла в его файловой системе"},
    {"%1 is a network or user-space file system: another machine or program decides where the "
     "data goes, so nothing can be guaranteed",
     "%1 — сетевая или пользовательская файловая система: где окажутся данные, решает другая "
     "машина или программа, и ничего гарантировать нельзя"},
    {"it has %1 other name (a hard link): the data under it is destroyed too, and it stays, "
     "naming an empty file",
     "у него есть ещё %1 имя (жёсткая ссылка): данные под ним тоже будут уничтожены, а само имя "
     "останется с пустым файлом",
     "it has %1 other names (hard links): the data under them is destroyed too, and they stay, "
     "naming an empty file",
     "у него есть ещё %1 имени (жёсткие ссылки): данные под ними тоже будут уничтожены, а сами "
     "имена останутся с пустым файлом",
     "у него есть ещё %1 имён (жёстких ссылок): данные под ними тоже будут уничтожены, а сами "
     "имена останутся с пустым файлом"},
    // What stays of an item's content or names where no pass reaches, told
    // before the work.
    {"%1 does not tell where its data lies: the passes overwrite it in place, but whether blocks "
     "held past its end or old copies elsewhere remain cannot be checked",
     "%1 не сообщает, где лежат его данные: проходы перезаписывают их на месте, но проверить, "
     "не остались ли блоки за концом файла или прежние копии в другом месте, нельзя"},
    {"its content is written through the journal of %1, and copies of it stay there: only root "
     "can scrub the journal after the run",
     "его содержимое записывается через журнал %1, и копии содержимого остаются там: очистить "
     "журнал после работы может только root"},
    {"%1 keeps the names of what is removed in its directory blocks and its log, which no "
     "overwrite reaches",
     "%1 хранит имена удалённого в блоках каталогов и в своём журнале, куда перезапись не "
     "достаёт"},
    {"%1 keeps names of what is removed in the index blocks of their folders, which no overwrite "
     "reaches",
     "%1 хранит имена удалённого в индексных блоках их папок, куда перезапись не достаёт"},
    // The journal scrub after a run.
    {"scrubbing it needs root", "очистка журнала требует прав root"},
    {"this file system offers no way to scrub it", "эта файловая система не даёт очистить журнал"},
    {"names of what was removed may remain in the journal of the file system of %1: %2",
     "имена удалённого могут остаться в журнале файловой системы (%1): %2"},
    // The names that removed entries leave in a FAT or exFAT folder's free entries.
    {"the names removed from this folder may remain in its free entries: they could not be overwritten",
     "имена удалённого из этой папки могут остаться в её свободных записях: перезаписать их не удалось"},
    {"names of removed files may remain in the free entries of folders on this file system: the wipe "
     "cannot reach them",
     "имена удалённых файлов могут остаться в свободных записях папок этой файловой системы: очистка "
     "до них не достаёт"},
    // Sizes, and what a free-space wipe could not do.
    {"%1.%2 KiB", "%1,%2 КиБ"},
    {"%1.%2 MiB", "%1,%2 МиБ"},
    {"%1.%2 GiB", "%1,%2 ГиБ"},
    {"%1.%2 TiB", "%1,%2 ТиБ"},
    {"the file system keeps it in reserve, for the administrator and for its own records; a wipe "
     "run as root also covers the administrator's share",
     "файловая система держит это место в резерве — для администратора и для собственных "
     "служебных записей; очистка, запущенная от имени root, охватывает и долю администратора"},
    {"the disk quota was reached", "исчерпана дисковая квота"},
    {"the file system can make no further file (no free inode)",
     "файловая система не может создать ни одного файла больше (нет свободных индексных "
     "дескрипторов)"},
    {"the file system keeps it back for its own use or for another user or group",
     "файловая система держит это место в резерве для своих нужд или для другого пользователя "
     "либо группы"},
    {"%1 of free space could not be wiped: %2", "%1 свободного места не удалось очистить: %2."},
    {"left alone: %1 (not made by a wipe of this program)",
     "Папка %1 оставлена нетронутой: её создала не очистка этой программы."},
    // The free-space wipe's question and errors.
    {"Wipe the free space of the volume %1 (%2)?", "Очистить свободное место тома %1 (%2)?"},
    {"%1 will be written: all the free space of the %2 file system on %3. The files on the volume "
     "are not touched. The wipe can take a long time.",
     "Будет записано: %1 — всё свободное место файловой системы %2 на %3. Файлы на томе не "
     "затрагиваются. Очистка может занять много времени."},
    {"Cannot read the list of mounted volumes: %1",
     "Не удалось прочитать список смонтированных томов: %1"},
    {"Cannot read the free space of %1: %2", "Не удалось узнать свободное место тома %1: %2"},
    // The free-space wipe on volumes that keep no modes or count no blocks:
    // why it refused its new folder, and the question when the free space
    // is not known.
    {"the new temporary folder belongs to another user",
     "новая временная папка принадлежит другому пользователю"},
    {"the new temporary folder was replaced", "новую временную папку подменили"},
    {"the new temporary folder stays open to other users",
     "новая временная папка остаётся открытой другим пользователям"},
    {"the new temporary folder is not empty", "новая временная папка не пуста"},
    {"All the free space of the %1 file system on %2 will be written; the file system does not "
     "say how much there is. The files on the volume are not touched. The wipe can take a long "
     "time.",
     "Будет записано всё свободное место файловой системы %1 на %2; сколько его, файловая "
     "система не сообщает. Файлы на томе не затрагиваются. Очистка может занять много времени."},
    {"%1: free space of the %2 file system: not known; all of it to write in %3",
     "%1: свободное место файловой системы %2: неизвестно; записать всё за %3"},
    {"%1: free space of the %2 file system on %3: not known; all of it to write in %4",
     "%1: свободное место файловой системы %2 на %3: неизвестно; записать всё за %4"},
    // The report of a run: what became of each item, and what it can claim.
    {"not requested", "не запрошена"},
    {"the last pass read back the same", "последний проход прочитан тот же"},
    {"the last pass read back different", "последний проход прочитан другим"},
    {"not possible for this data", "для этих данных невозможна"},
    {"cancelled", "отменено"},
    {"went with an item destroyed before in this run",
     "уничтожено ранее в этом прогоне вместе с другим элементом"},
    {"nothing was overwritten", "ничего не перезаписано"},
    {"only part of its data was overwritten", "перезаписана лишь часть данных"},
    {"overwritten in place and kept", "перезаписано на месте и оставлено"},
    {"overwritten in place and removed", "перезаписано на месте и удалено"},
    {"the free space was overwritten and freed again",
     "свободное место перезаписано и снова освобождено"},
    {"No item can be claimed cleared.", "Ни об одном элементе нельзя сказать, что он очищен."},
    {"a link to something that is not there", "ссылка на то, чего нет"},
    // What nirvok-cli says of itself.
    {"error: %1", "ошибка: %1"},
    {"error: unexpected failure", "ошибка: непредвиденный сбой"},
    {"stopped by %1", "остановлено сигналом %1"},
    {"stopped", "остановлено"},
    {"Try 'nirvok-cli --help' for more information.", "Подробнее: «nirvok-cli --help»."},
    // What the standard output could not take.
    {"write error: %1", "ошибка записи: %1"},
    // The command line's refusals, in the words of GNU getopt and of its
    // Russian translation.
    {"option '--%1' requires an argument", "для параметра «--%1» требуется аргумент"},
    {"option requires an argument -- '%1'", "ключ должен использоваться с аргументом — «%1»"},
    {"option '--%1' doesn't allow an argument", "для параметра «--%1» нельзя использовать аргумент"},
    {"invalid option -- '%1'", "неверный ключ — «%1»"},
    {"unrecognized option '--%1'", "нераспознанный параметр «--%1»"},
    {"option '--%1' is ambiguous; possibilities:", "двусмысленный параметр «--%1»; возможные варианты:"},
    // Counted texts of the presenters and of nirvok-cli.
    {"%1 item not shredded",
     "%1 элемент не уничтожен",
     "%1 items not shredded",
     "%1 элемента не уничтожены",
     "%1 элементов не уничтожено"},
    {"%1 item of %2 had every byte of its data overwritten in place on a file system that raised "
     "no warning: at most a \"clear\" of its logical blocks in the sense of NIST SP 800-88. "
     "Copies kept elsewhere (journals, remapped cells, backups, snapshots) are not covered.",
     "%1 элемент из %2 перезаписан на месте целиком там, где файловая система не дала "
     "предупреждений: это не больше чем «clear» логических блоков в смысле NIST SP 800-88. Копии "
     "в других местах (журналы, переназначенные ячейки, резервные копии, снимки) не затронуты.",
     "%1 items of %2 had every byte of their data overwritten in place on file systems that "
     "raised no warning: at most a \"clear\" of their logical blocks in the sense of NIST SP "
     "800-88. Copies kept elsewhere (journals, remapped cells, backups, snapshots) are not "
     "covered.",
     "%1 элемента из %2 перезаписаны на месте целиком там, где файловая система не дала "
     "предупреждений: это не больше чем «clear» логических блоков в смысле NIST SP 800-88. Копии "
     "в других местах (журналы, переназначенные ячейки, резервные копии, снимки) не затронуты.",
     "%1 элементов из %2 перезаписаны на месте целиком там, где файловая система не дала "
     "предупреждений: это не больше чем «clear» логических блоков в смысле NIST SP 800-88. Копии "
     "в других местах (журналы, переназначенные ячейки, резервные копии, снимки) не затронуты."},
    // Counted texts: English has one form for 1 and another for the rest,
    // Russian one for 1, 21, 31..., another for 2-4, 22-24... and a third for
    // the rest (5-20, 25-30..., and 11-14 whatever precedes them). %1 is the
    // count.
    {"%1 second", "%1 секунда", "%1 seconds", "%1 секунды", "%1 секунд"},
    {"%1 minute", "%1 минута", "%1 minutes", "%1 минуты", "%1 минут"},
    {"%1 hour", "%1 час", "%1 hours", "%1 часа", "%1 часов"},
    {"%1 day", "%1 день", "%1 days", "%1 дня", "%1 дней"},
};

// Walks the table from the top and gives the first entry that has `text` among its forms, or null
// when there is none. The whole text must match byte for byte with its placeholders still
// unfilled: "file %1 of %2" is found, "file 2 of 9" is not. If two entries shared a form, the
// later one could not be reached by it, so a form added to the table must not occur in another
// entry. The pointer leads into the constant table, so it stays valid for the life of the program
// and is not the caller's to free.
const CatalogueEntry* find(std::string_view text) {
    for (const CatalogueEntry& e : kCatalogue) {
        // An entry that is not counted has just two forms and a null englishOther. That pointer is
        // tested before the three comparisons behind it, because comparing a string_view with a
        // null char pointer is undefined. The one test vouches for russianFew and russianMany too,
        // so an entry that sets englishOther must set all three. For "%1 секунды" the first two
        // comparisons fail, englishOther is set, and the match comes from russianFew.
        if (text == e.english || text == e.russian ||
            (e.englishOther && (text == e.englishOther || text == e.russianFew || text == e.russianMany))) {
            return &e;
        }
    }
    // Null is an ordinary answer, not an error: callers then fall back to the text they were
    // given, which is how texts outside the catalogue, such as a file name or a system message,
    // pass through.
    return nullptr;
}

// Tells which language `text` was written in. It relies on `e` being the entry that find returned
// for that very text: false then means English, whereas for a text of some other entry it would
// mean nothing. TranslatePlural needs the answer when no language is given or set, so that "%1
// минута" with 3 becomes "3 минуты" and "%1 minute" becomes "3 minutes".
bool isRussianForm(const CatalogueEntry& e, std::string_view text) {
    // A non-null russianFew stands for russianMany as well, by the same rule of all three or none
    // that find relies on. Where a language uses one word twice, as "%1 байт" does for 1 and for
    // 5, the first comparison already settles it.
    return text == e.russian || (e.russianFew && (text == e.russianFew || text == e.russianMany));
}

// The languages a value of LANGUAGE lists, in order: "ru:en_GB:de".
std::optional<Language> firstSpokenOf(std::string_view list) {
    // Goes through the list from left to right and returns at the first item in a language the
    // catalogue has, skipping the others. For "de:ru" the first item is "de", which matches
    // neither test; the list is cut to "ru" and the second round returns Russian. For "de:fr" both
    // rounds fail and the result is empty, which leaves the choice to the locale. An empty list
    // skips the loop with the same result.
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        // Without a further colon find gives npos, and substr then takes all that is left, so the
        // last item needs no special case. An empty item, as in "de::ru", matches neither language
        // and is passed over.
        const std::string_view item = list.substr(0, colon);
        // A test of the start of the item and not of the whole, so that a region or an encoding
        // may follow: "ru", "ru_RU" and "ru_RU.UTF-8" all count as Russian. It is case-sensitive,
        // so "RU" does not match.
        if (item.starts_with("ru")) {
            return Language::russian;
        }
        if (item.starts_with("en")) {
            return Language::english;
        }
        // This stop must come before the cut below. npos is the largest size_t, so npos + 1 wraps
        // round to 0, the cut would remove nothing and the loop would look at the same last item
        // forever.
        if (colon == std::string_view::npos) {
            break;
        }
        // Drops the item together with its colon. After a colon at the very end, as in "de:", the
        // view becomes empty and the loop condition ends the search.
        list.remove_prefix(colon + 1);
    }
    // Empty means that no listed language is spoken here, which differs from a choice of English:
    // the caller goes on to the locale.
    return std::nullopt;
}

}  // namespace

// A view of the constant table, not a copy, in the order in which find searches it. It lets a
// check walk over the entries, for example to see that the forms in both languages hold the same
// placeholders. It owns nothing and stays valid as long as the program runs.
std::span<const CatalogueEntry> catalogue() { return kCatalogue; }

// Gives the index of the Russian form for a count: 0 as for 1, 1 as for 2 to 4, 2 for the rest.
// The sign plays no part, so -21 is treated like 21 and gives 0. The numbers are positions in the
// array of forms in TranslatePlural, so the two must change together.
std::size_t russianPluralForm(std::int64_t n) {
    // The subtraction is done in unsigned arithmetic because the lowest int64_t has no positive
    // counterpart and negating it as a signed number would overflow. Unsigned, it wraps to the
    // right magnitude: -5 becomes 2^64 - 5, and 0 minus that is 5.
    const std::uint64_t abs = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::uint64_t last = abs % 10;
    const std::uint64_t lastTwo = abs % 100;
    // Numbers ending in 1 take the singular, except those ending in 11: 21 and 101 give 0, while
    // 11 and 111 fall through, fail the next test too since their last digit is 1, and end at 2.
    if (last == 1 && lastTwo != 11) {
        return 0;
    }
    // The second condition takes out 12, 13 and 14 with whatever stands before them. So 22 has
    // last digit 2 and last two digits 22, which gives 1, while 112 has last two digits 12 and
    // gives 2.
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) {
        return 1;
    }
    // What is left is a last digit of 0 or of 5 to 9, together with the endings 11 to 14. Zero
    // belongs here as well, hence "0 секунд".
    return 2;
}

// Translates a text that carries a count and fills that count in for %1. Any form of the entry may
// serve as the key, since the form shown is chosen anew from `n`: "%1 hour" with 3 in Russian
// finds the entry, russianPluralForm gives 1, the form is "%1 часа" and the result "3 часа". Just
// one value is passed on, so in a counted text that also holds %2 that placeholder is still there
// in the result and has to be filled by the caller.
std::string TranslatePlural(std::string_view text, std::int64_t n, std::optional<Language> language) {
    const CatalogueEntry* e = find(text);
    // A null englishOther marks an entry without counted forms. It is handled like an unknown
    // text: the words stay as given, whatever the language, and the count is put in. "not in the
    // catalogue %1" with 3 thus becomes "not in the catalogue 3". The check also protects the code
    // below, which uses the counted forms without testing them for null.
    if (!e || !e->englishOther) {
        return SubstituteParams(text, {n});
    }
    // Without a language set, a text stays in the language it was written in.
    const Language chosen =
        language.value_or(g_language.value_or(isRussianForm(*e, text) ? Language::russian : Language::english));
    // The order must follow the results of russianPluralForm: 0 is the singular, 1 the form for 2
    // to 4, 2 the form for the rest. Swapping two of them would still compile and give wrong
    // endings, such as "5 секунды".
    const char* forms[] = {e->russian, e->russianFew, e->russianMany};
    // English needs no more than a comparison with 1, so 0, 21 and -1 all take the plural: "21
    // seconds", where Russian has "21 секунда".
    const char* form = chosen == Language::russian ? forms[russianPluralForm(n)]
                                                   : (n == 1 ? e->english : e->englishOther);
    // The count is filled in after the form is chosen, since the forms are stored with %1 in them.
    return SubstituteParams(form, {n});
}

// Works out the language from the environment and, when that is silent, from the system's own
// setting. It tries the sources in turn and stops at the first that decides: the LANGUAGE list,
// the system's language, then the locale. With LANGUAGE "de:ru" and LANG "en_US.UTF-8" the list
// gives Russian; with "de:fr" and LANG "ru_RU.UTF-8" the list gives nothing and the locale decides
// for Russian. Some language always comes out, and it is English when no source names Russian. The
// result is not remembered, so a second call reads everything again.
Language languageFromEnvironment() {
    // Turns an unset variable into an empty string, so that unset and empty are one case in all
    // the tests below: LC_ALL set to "" does not hide LANG.
    const auto value = [](const char* name) -> std::string {
        return platform::Os::defaultOs().environmentVariable(name).value_or("");
    };
    // The C library's order for messages: the locale of messages is LC_ALL,
    // else LC_MESSAGES, else LANG; LANGUAGE, a list of languages, comes
    // before it unless that locale is C or POSIX (C.UTF-8 is a locale of its
    // own, under which the C library does read LANGUAGE).
    std::string locale = value("LC_ALL");
    // The first of the three that is not empty wins, even if it names a language the catalogue
    // lacks. With LC_ALL "en_US.UTF-8" and LANG "ru_RU.UTF-8" the later variables are not looked
    // at and the answer is English.
    if (locale.empty()) {
        locale = value("LC_MESSAGES");
    }
    if (locale.empty()) {
        locale = value("LANG");
    }
    // An empty locale counts as plain C, because C is what the C library uses when none of the
    // three is set. LANGUAGE "ru" alone, without any locale, is therefore ignored and the answer
    // is English. The names are compared whole, so that "C.UTF-8" is not taken for "C" and
    // LANGUAGE still works under it.
    const bool plainC = locale.empty() || locale == "C" || locale == "POSIX";
    if (!plainC) {
        // The string made by value() lives to the end of this initialisation, long enough for the
        // view that firstSpokenOf takes; what is kept is a language and not a piece of that
        // string. An empty result does not end the function: the list then held nothing spoken
        // here, or was empty, and the locale decides further down.
        if (const auto listed = firstSpokenOf(value("LANGUAGE"))) {
            return *listed;
        }
    }
    // Where the environment names no language at all, as on Windows, the
    // language the user chose for the system's own texts.
    if (locale.empty() && value("LANGUAGE").empty()) {
        // LANGUAGE is tested in the condition above although it may have been skipped as
        // irrelevant under an empty locale: a user who set it did name a language, so the system's
        // setting is not asked. When it is asked and answers, that settles the matter, and any
        // answer other than Russian, "de" for instance, gives English. Without an answer the last
        // line is reached with an empty locale.
        if (const auto chosen = platform::Os::defaultOs().userInterfaceLanguage()) {
            return chosen->starts_with("ru") ? Language::russian : Language::english;
        }
    }
    // English is the fallback for whatever does not start with "ru": "de_DE.UTF-8", "C", "C.UTF-8"
    // and the empty string alike.
    return locale.starts_with("ru") ? Language::russian : Language::english;
}

// Replaces the language for later translations; texts already translated are plain strings and do
// not change. Passing an empty value goes back to leaving texts as written, it does not bring back
// the environment's choice. For that the result of languageFromEnvironment has to be passed in.
void setLanguage(std::optional<Language> language) { g_language = language; }

// Gives what was set and not what would be used: empty when nothing was set, even where the
// environment names a language.
std::optional<Language> currentLanguage() { return g_language; }

// Looks up a text and returns the entry's form in the wanted language, with the placeholders still
// in it. Either language may be the key, so "Очистка" asked for in English gives "Wiping", and a
// text already in the wanted language comes back the same. The result is a string of its own, so
// the view passed in need not outlive the call.
std::string TranslateText(std::string_view text, std::optional<Language> language) {
    // The argument goes before the language set. Both may be empty, and that third case is
    // answered below without a look at the table.
    const std::optional<Language> chosen = language ? language : g_language;
    if (!chosen) {
        return std::string(text);
    }
    if (const CatalogueEntry* e = find(text)) {
        // For a counted text this is the form for 1, whichever form was the key: "%1 seconds"
        // gives "%1 секунда" in Russian. Texts whose wording depends on a number therefore have to
        // go through TranslatePlural.
        return *chosen == Language::russian ? e->russian : e->english;
    }
    // Not in the catalogue: the text is shown as it is, even when that leaves one English line
    // among Russian ones.
    return std::string(text);
}

// Translates into the language set and then fills in the values. The order matters: the table
// holds texts with their placeholders, so a text filled first would not be found. It also lets a
// translation place the values differently or use other signs around them: the values 1 and 5 give
// "1.5 KiB" from "%1.%2 KiB" and "1,5 КиБ" from its Russian form.
std::string TranslateText(std::string_view text, const std::vector<ParamValue>& values) {
    return SubstituteParams(TranslateText(text), values);
}

// The same two steps with a language for this one call, which leaves the language set untouched.
// An empty `language` falls back to the one set, and with none set the text keeps its words but
// still gets its values. The values themselves are not translated; a value that is a text in its
// own right has to be passed in already translated.
std::string TranslateText(std::string_view text, std::optional<Language> language,
                          const std::vector<ParamValue>& values) {
    return SubstituteParams(TranslateText(text, language), values);
}

}  // namespace nirvok
