// What the page says around the program, in Persian and English: what
// happened, then what to do.  Each message is { fa, en }; a function of
// its details where it names something.

export const messages = {
  loading: {
    fa: 'در حال بارگذاری…',
    en: 'Loading…',
  },
  ended: {
    fa: 'برنامه به پایان رسید. برای آغاز دوباره، صفحه را دوباره بارگذاری کنید.',
    en: 'The program has ended. Reload the page to start it again.',
  },
  noWasm: {
    fa: 'این مرورگر WebAssembly را اجرا نمی‌کند (یا اجرای آن خاموش است) و برنامه بدون آن باز نمی‌شود. ' +
        'صفحه را در نسخهٔ تازه‌ای از Chromium یا Firefox باز کنید.',
    en: 'This web browser does not run WebAssembly (or it is switched off), and the program cannot start without it. ' +
        'Open the page in a current version of Chromium or Firefox.',
  },
  missingFile: (name, fromDisk) => fromDisk ? {
    fa: `فایل ${name} خوانده نشد: این صفحه وقتی از روی دیسک باز شود، بخش‌های خود را نمی‌تواند بخواند. ` +
        'به‌جای آن talo-offline.html را باز کنید که همه‌چیز را در یک فایل دارد.',
    en: `The file ${name} could not be loaded: opened from a disk, this page cannot load its parts. ` +
        'Open talo-offline.html instead, which holds everything in one file.',
  } : {
    fa: `فایل ${name} خوانده نشد. همهٔ فایل‌های پوشهٔ صفحه را کنار index.html روی سرور بگذارید و صفحه را دوباره بارگذاری کنید.`,
    en: `The file ${name} could not be loaded. Put all the files of the page's folder beside index.html on the server and reload the page.`,
  },
  stopped: (what) => ({
    fa: `برنامه با خطا متوقف شد (${what}). صفحه را دوباره بارگذاری کنید؛ نتیجه‌هایی که ثبت شده‌اند می‌مانند.`,
    en: `The program stopped with an error (${what}). Reload the page; the results saved so far are kept.`,
  }),
  noStorage: {
    fa: 'مرورگر به این صفحه اجازهٔ نگه‌داشتن داده نمی‌دهد (پنجرهٔ ناشناس، یا دادهٔ سایت‌ها بسته است): ' +
        'کارنامه تنها تا بسته شدن صفحه می‌ماند. صفحه را در پنجرهٔ معمولی باز کنید یا نگه‌داشتن داده را برای آن روا کنید و دوباره بارگذاری کنید.',
    en: 'The web browser does not let this page keep data (a private window, or site data blocked): ' +
        'the register lasts only until the page is closed. Open the page in a normal window, or allow it to keep data, and reload.',
  },
  writeFailed: {
    fa: 'نتیجه در حافظهٔ مرورگر نوشته نشد. فضای دیسک و اجازهٔ نگه‌داشتن داده را بررسی کنید؛ تا آن زمان کارنامه را با «دریافت کارنامه» بیرون بیاورید.',
    en: 'A result could not be written to the web browser\'s storage. Check the disk space and the permission to keep data; meanwhile take the register out with "Save register".',
  },
  busy: {
    fa: 'برنامه در زبانهٔ دیگری از همین مرورگر باز است و کارنامه را همان زبانه نگه می‌دارد. ' +
        'در آن زبانه ادامه دهید، یا برنامه را به این زبانه بیاورید: آن زبانه می‌ایستد و آنچه ثبت کرده است می‌ماند.',
    en: 'The program is open in another tab of this web browser, and that tab keeps the register. ' +
        'Go on in that tab, or take the program over here: the other tab stops, and what it has saved is kept.',
  },
  takeOver: { fa: 'ادامه در این زبانه', en: 'Take over here' },
  takenOver: {
    fa: 'زبانهٔ دیگری برنامه را در دست گرفت و این زبانه ایستاد؛ آنچه ثبت شده بود می‌ماند.',
    en: 'Another tab has taken the program over, and this tab has stopped; what was saved is kept.',
  },
  takeBack: { fa: 'بازگرداندن به این زبانه', en: 'Take it back here' },
  saveRegister: { fa: 'دریافت کارنامه', en: 'Save register' },
  saveCsv: { fa: 'کارنامه (CSV)', en: 'Register as CSV' },
  loadRegister: { fa: 'بارگذاری کارنامه', en: 'Load register' },
  keys: { fa: 'کلیدها', en: 'Keys' },
  understood: { fa: 'باشه', en: 'OK' },
  noRegister: {
    fa: 'هنوز کارنامه‌ای نیست.',
    en: 'There is no register yet.',
  },
  confirmLoad: (name, afresh) => afresh ? {
    fa: `کارنامهٔ این صفحه با «${name}» جایگزین شود؟ برنامه از نو آغاز می‌شود و آزمونِ در جریان رها می‌شود.`,
    en: `Replace this page's register with "${name}"? The program starts afresh, and a quiz under way is left.`,
  } : {
    fa: `کارنامهٔ این صفحه با «${name}» جایگزین شود؟`,
    en: `Replace this page's register with "${name}"?`,
  },
  notRegister: (name, recordBytes) => ({
    fa: `«${name}» فایل کارنامه نیست (اندازهٔ آن مضربی از ${recordBytes.toLocaleString('fa')} بایت نیست). کارنامه دست نخورد.`,
    en: `"${name}" is no register file (its size is not a multiple of ${recordBytes} bytes). The register is unchanged.`,
  }),
  tooLarge: (name, bytesMost) => ({
    fa: `«${name}» کارنامه نیست: بزرگ‌تر از ${bytesMost.toLocaleString('fa')} بایت است که بزرگ‌ترین کارنامه است. کارنامه دست نخورد.`,
    en: `"${name}" is no register: it is larger than ${bytesMost} bytes, the size of a full register. The register is unchanged.`,
  }),
  loadedForNow: {
    fa: 'کارنامه بارگذاری شد، ولی مرورگر آن را تنها تا بسته شدن صفحه نگه می‌دارد.',
    en: 'The register is loaded, but the web browser keeps it only until the page is closed.',
  },
  busyWriting: {
    fa: 'برنامه همین حالا نتیجه‌ای را می‌نویسد؛ چند لحظه بعد دوباره بکوشید.',
    en: 'The program is writing a result just now; try again in a moment.',
  },
  notOwner: {
    fa: 'این زبانه کارنامه را در دست ندارد.',
    en: 'This tab does not hold the register.',
  },
};

// One message as plain text: Persian, then English.
export function text(m) {
  return `${m.fa}\n${m.en}`;
}
